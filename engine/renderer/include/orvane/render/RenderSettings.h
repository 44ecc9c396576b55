#pragma once

// What a viewport client hands the renderer for one frame (RenderSettings), and what
// the scene renderer reports about the frame it built (SceneDrawStats, from the frame
// area, where the passes add to it). Plain values; the pointers are borrowed for the
// one frame and may be null.

#include <cstdint>
#include <vector>

#include <orvane/frame/SceneDrawStats.h>
#include <orvane/render/Fwd.h>
#include <orvane/scene/Entity.h>

namespace orvane {

class AssetLibrary;
struct DebugDraw;
struct HudCanvas;

} // namespace orvane

namespace orvane::render {

struct RenderSettings {
    bool showGrid = false; // the editor grid
    float gridSpacing = 1.0f;
    float gridDistance = 150.0f;
    bool frustumCulling = true; // draws, decals and water against the camera frustum
    bool shadows = true; // sun and local-light shadows allowed
    bool bloom = true;
    float shadowDistance = 50.0f; // covered by the sun shadows
    std::uint32_t shadowResolution = 2048; // side of one sun cascade in texels
    float cascadeSplitLambda = 0.8f;
    bool shadowOption = false;
    bool virtualShadows = true; // when the scene asks for them too
    std::uint32_t vsmPageBudget = 256; // virtual-shadow pages per frame (no limit with waitForAssets)
    Entity highlightEntity = nullEntity; // the selection
    std::vector<Entity> highlightEntities;
    const OverlayGeometry* overlay = nullptr;
    const SpriteBatch* sprites = nullptr;
    const HudCanvas* hud = nullptr;
    const DebugDraw* debugDraw = nullptr;
    AssetLibrary* assets = nullptr; // null draws primitives only
    bool waitForAssets = false; // block until assets and the sky are loaded
    std::uint32_t parallelThreshold = 256; // draws from which a list is recorded in parallel
    bool ssao = true;
    float ssaoRadius = 0.6f;
    float ssaoPower = 1.6f;
    bool fxaa = true;
    float lodBias = 1.0f; // 0 or less: no detail selection
};

} // namespace orvane::render
