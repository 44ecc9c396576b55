#pragma once

// Names the runtime library's main types without defining them, for headers that
// only pass them by pointer or reference (the simulation, behaviour bindings, editor
// panels). Include the type's own header where its members are used. Declarations
// only: nothing to fail, nothing shared.

namespace orvane {

class AnimationSystem;
class AudioWorld;
class NavigationWorld;
class PhysicsWorld;
class SaveData;
struct NavMeshSettings;
struct ColliderGeometry;
struct CharacterCapsule;
class InputActions;
struct InputBinding;
struct HudCanvas;
struct DebugDraw;
class GameUi;
class GameMenu;
struct GameSettings;
class Localization;
class TimelineSystem;

} // namespace orvane
