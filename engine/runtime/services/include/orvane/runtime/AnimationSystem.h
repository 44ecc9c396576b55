#pragma once

// Plays the clips of imported models on the entities of a running scene. Every
// entity with an AnimatorComponent names a model file and a clip; the system loads
// the model through its own asset library, finds the entities that stand for the
// model's nodes (ModelNodeComponent, below the animator), samples the clip each
// step, blends it with the clip it fades out of and writes the local transforms.
// An animator controller (".oanim") on the component chooses clips, speeds and loop
// flags through its state machine.
//
// Invariants: node targets are resolved once per bind; per-entity buffers are reused
// between steps and only resized when the model's node count changes, so a step
// after the first bind allocates nothing. Entities with an active ragdoll are left
// to physics.
//
// Failures are logged once as warnings in category "Animation" (unresolvable or
// unloadable model or controller, missing clip) and not retried until the failing
// text changes; play, crossfade and setParameter then return false.
// Not thread-safe: the thread that steps the simulation drives it.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <orvane/runtime/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

class ORVANE_RUNTIME_API AnimationSystem {
public:
    AnimationSystem(Scene& scene, std::filesystem::path projectRoot);
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // One fixed step of dt seconds for every animator.
    void update(float dt);

    // Starts `clip` (empty: the component's clip again) from its beginning, or from
    // its end at a negative speed, cancelling a running cross-fade.
    bool play(Entity entity, std::string_view clip);
    // Starts `clip` while the playing one fades out over `seconds`.
    bool crossfade(Entity entity, std::string_view clip, float seconds);
    void stop(Entity entity);

    bool isPlaying(Entity entity) const;
    float time(Entity entity) const;
    // The current clip's weight in a running cross-fade; 1 when none runs.
    float blendWeight(Entity entity) const;

    // Kinds: 0 float, 1 bool, 2 trigger. False without a controller or for an
    // unknown parameter.
    bool setParameter(Entity entity, int kind, std::string_view name, float value);
    std::string currentState(Entity entity) const;

    static bool sceneHasAnimators(const Scene& scene);

private:
    bool start(Entity entity, std::string_view clip);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
