#pragma once

// The overlay: flat-coloured world-space triangles drawn over the finished picture
// without depth test (the editor's gizmo and markers, the game's debug shapes).
// OverlayGeometry is a triangle list its owner fills anew each frame and hands to the
// renderer through RenderSettings::overlay; the renderer only reads it. Build it with
// OverlayBuilder. Plain data, not thread-safe.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/renderer/Export.h>

namespace orvane::render {

// One overlay vertex as the "Overlay" pipeline reads it (vertex layout 5).
struct OverlayVertex {
    glm::vec3 position{0.0f}; // world space
    std::uint32_t color = 0; // packColor(): red in bits 0-7, then green, blue, alpha
};
static_assert(sizeof(OverlayVertex) == 16);

struct OverlayGeometry {
    std::vector<OverlayVertex> vertices; // every three one triangle, drawn in order

    bool empty() const { return vertices.empty(); }
};

// Each channel clamped to [0, 1] and rounded to 0..255, packed as OverlayVertex::color.
// A NaN channel packs as 0.
ORVANE_RENDERER_API std::uint32_t packColor(const glm::vec4& color);

} // namespace orvane::render
