#pragma once

// Depth-only shadow draws, shared by the sun cascades, the local light views and the
// virtual shadow pages: one call records one view's merged draw list into one square
// tile of the pass's depth image. The viewport and scissor cover the tile; the
// pipeline, the vertex and index buffers change only where the mesh or the flags
// change (skinned meshes take the skinned pipeline, alpha-masked ones the masked
// pipeline, all others the plain one); every item pushes its first object, the view
// index, the mode and the view's page words, and draws all its instances at once.
// Shadow depth is 0 near the light and 1 far; the pass clears its image to 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <orvane/frame/DrawItem.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/gpu/GraphicsState.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

// Push word 3: where the shadow vertex shader takes the view from.
enum class ShadowDrawMode : std::uint32_t {
    Cascade = 0, // the cascade matrices of the frame constants
    LocalView = 1, // the local shadow matrices of the frame constants
    VirtualPage = 2, // the page square given in words 4 to 6
};

// The push block, ShadowPush of push_constants.glsl.
struct ShadowPush {
    std::uint32_t firstObject = 0; // set per draw
    std::uint32_t viewIndex = 0;
    std::uint32_t unused2 = 0;
    ShadowDrawMode mode = ShadowDrawMode::Cascade;
    float pageCenterX = 0.0f; // virtual pages: the page's centre in light space
    float pageCenterY = 0.0f;
    float pageScale = 0.0f; // 2 / page size
    std::uint32_t unused7 = 0;
};
static_assert(sizeof(ShadowPush) == sizeof(PushWords));
static_assert(offsetof(ShadowPush, firstObject) == 0);
static_assert(offsetof(ShadowPush, viewIndex) == 4);
static_assert(offsetof(ShadowPush, mode) == 12);
static_assert(offsetof(ShadowPush, pageCenterX) == 16);
static_assert(offsetof(ShadowPush, pageCenterY) == 20);
static_assert(offsetof(ShadowPush, pageScale) == 24);

struct ShadowPipelines {
    gpu::IGraphicsPipeline* standard = nullptr; // "SunShadow"
    gpu::IGraphicsPipeline* skinned = nullptr; // "SunShadowSkinned"
    gpu::IGraphicsPipeline* masked = nullptr; // "SunShadowMasked"
};

ORVANE_PASSES_API gpu::IGraphicsPipeline* shadowPipelineFor(const ShadowPipelines& pipelines, bool skinned,
                                                            std::uint8_t flags);

// A square of the shadow image, in pixels from its top-left corner.
struct ShadowTile {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t size = 0;
};

// One view's place: its mode and index, its tile and, for virtual pages, the page's
// square in light space (0 for the other modes).
struct ShadowView {
    ShadowDrawMode mode = ShadowDrawMode::Cascade;
    std::uint32_t viewIndex = 0;
    ShadowTile tile;
    float pageCenterX = 0.0f;
    float pageCenterY = 0.0f;
    float pageScale = 0.0f;
};

// A view with the draws that fall into it (merged).
struct ShadowViewDraws {
    ShadowView view;
    std::vector<DrawItem> draws;
};

// Viewport over the tile, depth 0 to 1, and the same scissor.
ORVANE_PASSES_API gpu::ViewportState shadowTileViewport(const ShadowTile& tile);

// The view's push block; word 0 is each draw's first object.
ORVANE_PASSES_API PushWords shadowWords(const ShadowView& view);

// What every view of a pass starts from: the plain shadow pipeline, the pass's
// framebuffer, sets 0 and 1 and, when not null, `passImages` as set 2.
ORVANE_PASSES_API gpu::GraphicsState shadowPassState(const PassContext& context, const ShadowPipelines& pipelines,
                                                     const FrameBindings& bindings, gpu::IBindingSet* passImages);

// Records `draws` of `view` on `commandList`, starting from `passState`. Nothing is
// recorded for an empty list.
ORVANE_PASSES_API void recordShadowDraws(gpu::ICommandList& commandList, const gpu::GraphicsState& passState,
                                         const ShadowPipelines& pipelines, const ShadowView& view,
                                         std::span<const DrawItem> draws);

// Records every view into its tile, one view per chunk: over parallel command lists
// when the pass asked for them (PassBuilder::recordInParallel), else in order on the
// pass's own list.
ORVANE_PASSES_API void recordShadowViews(PassContext& context, const FrameBindings& bindings,
                                         const ShadowPipelines& pipelines, std::span<const ShadowViewDraws> views);

// The pipelines of ShadowPipelines: standard, skinned, masked.
ORVANE_PASSES_API std::array<PipelineDesc, 3> shadowPipelines(const PipelineFormats& formats);

} // namespace orvane::render
