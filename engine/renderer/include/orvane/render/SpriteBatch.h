#pragma once

// Sprites: camera-facing squares of a fixed size on screen, placed at world positions
// (the editor's light, camera, sound and particle icons). A viewport client hands one
// SpriteBatch (an atlas image and the sprites cut from it) to the renderer through
// RenderSettings::sprites for one frame; the renderer lays the sprites out in frame
// pixels with layoutSprites and draws them far to near after the overlay. The editor
// picks them with spriteAt over the same layout, so what is picked is what is seen on
// top.
//
// Layout rules: a sprite whose clip-space w is not beyond the camera's near-plane
// distance (at the near plane or behind the camera) is dropped; so is one lying wholly
// outside the viewport, while one that touches an edge is kept. A quad's top-left
// corner is the centre minus half the size, rounded to whole pixels (halves away from
// zero), and its bottom-right corner adds the size, so corners stay integral for
// integral sizes. Quads are sorted by distance to the camera, farthest first, equal
// distances keeping batch order.
//
// The atlas is owned by the caller and only read; it changes its `revision` whenever
// its pixels change, and the renderer makes its texture again then. Pure functions of
// their arguments; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/renderer/Export.h>

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

// The image the sprites of a batch are cut from.
struct SpriteAtlas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width x height x 4 bytes: 8-bit red, green, blue, alpha, rows from the top.
    std::vector<std::uint8_t> pixels;
    std::uint64_t revision = 0; // changed by the owner whenever the pixels change

    // Whether `pixels` holds exactly width x height texels of a non-empty image.
    bool usable() const { return width != 0 && height != 0 && pixels.size() == std::size_t{width} * height * 4; }
};

struct Sprite {
    glm::vec3 position{0.0f}; // world position of the centre
    float size = 0.0f; // edge length of the square in logical pixels
    glm::vec2 uvMin{0.0f}; // atlas coordinates (0..1) of the top-left corner
    glm::vec2 uvMax{1.0f}; // of the bottom-right corner
    glm::vec4 color{1.0f}; // multiplied with the atlas texel
    std::uint32_t entity = 0; // the caller's identifier; never interpreted here
};

struct SpriteBatch {
    const SpriteAtlas* atlas = nullptr; // not owned; null when none
    float scale = 1.0f; // pixels per logical pixel, multiplied into every size
    std::vector<Sprite> sprites;

    // Nothing to draw: no sprites, no atlas, or an atlas whose pixels do not hold
    // a whole image of its size.
    bool empty() const { return sprites.empty() || atlas == nullptr || !atlas->usable(); }
};

// One visible sprite laid out in viewport pixels (origin top-left).
struct SpriteQuad {
    glm::vec2 min{0.0f}; // top-left corner
    glm::vec2 max{0.0f}; // bottom-right corner
    float distance = 0.0f; // from the camera position to the sprite
    std::uint64_t sprite = 0; // index in the batch's sprites
};

// The visible sprites of `batch` in pixels of a viewport of `viewportSize`, farthest
// first. Works on the sprites alone: a batch without a usable atlas is laid out too.
ORVANE_RENDERER_API std::vector<SpriteQuad> layoutSprites(const SpriteBatch& batch, const CameraView& camera,
                                                          glm::vec2 viewportSize);

// The sprite drawn on top at `point` of a viewport of `viewportSize` (the same units
// as the point), or null. Quad borders belong to the quad.
ORVANE_RENDERER_API const Sprite* spriteAt(const SpriteBatch& batch, const CameraView& camera, glm::vec2 viewportSize,
                                           glm::vec2 point);

} // namespace orvane::render
