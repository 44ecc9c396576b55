#pragma once

// The 2D vertex of the HUD and the sprites (vertex layout 6, kVertexLayoutScreen2D):
// a position in frame pixels from the top-left corner, atlas coordinates and a colour.
// Atlas coordinates (-1, -1) mark a vertex of a plain colour that samples nothing.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace orvane::render {

struct HudVertex {
    glm::vec2 position{0.0f};
    glm::vec2 uv{-1.0f};
    glm::vec4 color{1.0f};
};
static_assert(sizeof(HudVertex) == 32, "vertex layout 6 has a stride of 32 bytes");

} // namespace orvane::render
