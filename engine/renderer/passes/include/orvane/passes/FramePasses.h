#pragma once

// The passes of one scene frame in the order the scene renderer adds them, each with
// the condition under which it runs. The scene renderer walks this table once per
// frame and adds each pass whose condition holds. Passes of later features join the
// table at their place in the order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <orvane/passes/Export.h>

namespace orvane::render {

enum class FramePass : std::uint8_t {
    SunShadow, // "SunShadow": the sun's cascades
    VirtualShadows, // "VirtualShadowPageTable", then "VirtualShadowPages" when pages are due
    LocalShadows, // "LocalShadows"
    DepthPrepass, // "DepthPrepass"
    AmbientOcclusion, // "SSAO", "SSAOBlur"
    Sky, // "Sky"
    Opaque, // "Opaque"
    Decals, // "Decals"
    Water, // "Water"
    Grid, // "Grid"
    Particles, // "Particles"
    SunShafts, // "SunShafts", "SunShaftsAdd"
    DepthOfField, // "DepthOfField"
    Bloom, // "BloomDown<i>" …, "BloomUp<j>" …
    Tonemap, // "Tonemap", into "LDR" with FXAA, else into the output
    Fxaa, // "FXAA", from "LDR" into the output
    Overlay, // "Overlay", over the output
    Sprites, // "Sprites"
    Hud, // "HUD", over the output
};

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
    FramePass pass;
    std::string_view name; // the first pass's name, or the family's
    bool (*runs)(const FramePassConditions& conditions);
};

// The table, in frame order.
ORVANE_PASSES_API std::span<const FramePassRow> framePassTable();

} // namespace orvane::render
