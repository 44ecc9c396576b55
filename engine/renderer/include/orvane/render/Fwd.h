#pragma once

// Names the renderer's main types, from every floor (the front door, the frame area,
// the rendering layer and the device layer), so other libraries' headers can mention
// them without pulling in the renderer. Include the type's own header where its
// members are used. Declarations only.

#include <orvane/frame/Fwd.h>

namespace orvane::render {

class EnvironmentCache;
class MeshCache;
class PresentTarget;
class RenderContext;
class Renderer;
class TextureCache;
struct CapturedImage;
struct FrameStats;
struct OverlayGeometry;
struct RenderContextConfig;
struct RenderSettings;
struct Sprite;
struct SpriteAtlas;
struct SpriteBatch;
struct SpriteQuad;
enum class FrameResult : std::uint32_t;
enum class TextureColorSpace : std::uint32_t;

} // namespace orvane::render
