#pragma once

// What the scene renderer's frame set-up computed before any pass is added; the draw
// lists belong to the scene renderer and stay valid until its next frame begins.

#include <cstdint>
#include <vector>

#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/SceneDrawStats.h>
#include <orvane/render/EnvironmentCache.h>

#include "scene/DrawGathering.h"
#include "scene/FrameData.h"
#include "shadows/LocalShadowViews.h"
#include "shadows/VirtualShadowMap.h"

namespace orvane::render {

struct SceneFrame {
    SceneDrawStats stats;
    FrameConstants constants; // as uploaded
    FrameLights lights;
    // The sky environment bound for the frame (its textures are the passes' to bind in
    // the fallback mode); null when the scene has none or it is not ready.
    const EnvironmentCache::Gpu* environment = nullptr;
    bool sunShadows = false; // sun shadows run (cascades or virtual)
    bool virtualShadows = false; // the sun's shadows come from the virtual shadow map
    bool keepCulledObjects = false; // culled draws keep objects and shadow-caster items
    std::uint32_t cascadeTile = 0; // side of one sun cascade tile; 0 without cascades
    std::vector<LocalShadowView> localShadowViews; // in view order
    std::uint32_t localShadowAtlas = 0; // side of the local shadow atlas; 0 without views
    const DrawLists* draws = nullptr;
    // With the virtual shadow map: this frame's pages to draw and page table.
    VsmFrame virtualShadowFrame;
};

} // namespace orvane::render
