#pragma once

// The passes of one scene frame in the order the scene renderer adds them, each row
// with the condition under which it runs and the wiring that adds it over the frame's
// shared handles. SceneRenderer::build walks the table once per frame and wires each
// pass whose condition holds; adding a pass adds its row (with any condition it reads
// that is not here yet) and nothing elsewhere in the scene renderer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <orvane/renderer/Export.h>

namespace orvane::render {

struct FrameHandles;

// What the conditions read, all known before the first pass is added.
struct FramePassConditions {
    bool sunCascades = false; // sun shadows run without the virtual shadow map
    bool virtualShadows = false; // the sun's shadows come from the virtual shadow map
    std::size_t localShadowViews = 0;
    bool ssao = true; // allowed by the settings
    std::size_t visibleDraws = 0; // after instance merging
    std::uint32_t width = 0; // of the output
    std::uint32_t height = 0;
    std::uint32_t particleVertices = 0; // in the frame's particle vertex buffer
    bool bloom = true; // allowed by the settings
    float bloomIntensity = 0.0f; // the scene's
    std::size_t decals = 0; // that survived culling
    std::size_t waterSurfaces = 0; // that survived culling
    bool showGrid = false;
    float sunShaftIntensity = 0.0f; // the frame's sun-shaft vector
    float sunShaftFade = 0.0f;
    float depthOfFieldBlur = 0.0f; // clamped to [0, 32]
    bool fxaa = true;
    std::size_t overlayVertices = 0; // the overlay's and the debug shapes' together
    bool sprites = false; // a sprite batch with sprites and a usable atlas
    bool hud = false; // a HUD canvas with at least one rectangle or text
};

struct FramePassRow {
    std::string_view name; // the first graph pass's name, or the family's
    bool (*runs)(const FramePassConditions& conditions);
    // Adds the pass (or passes) and leaves what later passes read in the handles.
    void (*wire)(FrameHandles& frame);
};

// The conditions of `frame` as its set-up left it, before any pass is added.
FramePassConditions framePassConditions(const FrameHandles& frame);

// The table, in frame order.
ORVANE_RENDERER_API std::span<const FramePassRow> framePassTable();

} // namespace orvane::render
