#pragma once

// Two triangles of 2D vertices over a box, as the HUD draws rectangles and glyphs.

#include <vector>

#include <orvane/frame/HudVertex.h>

namespace orvane::render {

// The uv of a vertex that takes its colour alone.
inline constexpr glm::vec2 kSolidColorUv{-1.0f, -1.0f};

// Appends two triangles over the box from `min` to `max` (top-left, top-right,
// bottom-right and top-left, bottom-right, bottom-left), the texture box's corners
// at the same places, one colour on all six.
inline void appendHudQuad(std::vector<HudVertex>& vertices, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                          glm::vec2 uvMax, glm::vec4 color)
{
    const HudVertex topLeft{min, uvMin, color};
    const HudVertex topRight{{max.x, min.y}, {uvMax.x, uvMin.y}, color};
    const HudVertex bottomRight{max, uvMax, color};
    const HudVertex bottomLeft{{min.x, max.y}, {uvMin.x, uvMax.y}, color};
    vertices.insert(vertices.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
}

} // namespace orvane::render
