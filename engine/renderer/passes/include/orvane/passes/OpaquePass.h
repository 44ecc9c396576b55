#pragma once

// "Opaque": shades every visible draw over the sky, tested against the pre-pass
// depth without writing it, so each pixel is shaded once by its nearest surface.
// Each draw's push block tells the surface shader which shadow and occlusion images
// exist and where they are in the bindless table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <orvane/frame/DrawItem.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

// Flag bits of push word 3.
inline constexpr std::uint32_t kOpaqueSunShadows = 1;
inline constexpr std::uint32_t kOpaqueShadowOption = 2; // with sun shadows only
inline constexpr std::uint32_t kOpaqueOcclusion = 4;

struct OpaquePipelines {
    gpu::IGraphicsPipeline* standard = nullptr; // "Opaque"
    gpu::IGraphicsPipeline* twoSided = nullptr; // "OpaqueTwoSided"
    gpu::IGraphicsPipeline* skinned = nullptr; // "OpaqueSkinned"
};

ORVANE_PASSES_API gpu::IGraphicsPipeline* opaquePipelineFor(const OpaquePipelines& pipelines, bool skinned,
                                                            std::uint8_t flags);

struct OpaquePassInputs {
    OpaquePipelines pipelines;
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR", drawn over
    RGImage sceneDepth; // the pre-pass depth, read only
    // The images that exist this frame; invalid when not. The virtual shadow map
    // (pool and page table) replaces the cascade atlas when in use.
    RGImage sunShadowAtlas;
    RGImage virtualShadowPool;
    RGImage virtualShadowPageTable;
    RGImage localShadowAtlas;
    RGImage occlusion; // "SSAO"
    bool shadowOption = false;
    std::vector<DrawItem> draws; // the visible list after instance merging
    std::uint32_t parallelThreshold = 256;
};

// The push block, OpaquePush of push_constants.glsl.
struct OpaquePush {
    std::uint32_t firstObject = 0; // set per draw
    std::uint32_t sunShadowImage = 0; // cascade atlas or virtual pool; 0 without
    std::uint32_t occlusionImage = 0; // 0 without
    std::uint32_t flags = 0; // kOpaque... above
    std::uint32_t localShadowImage = 0; // 0 without
    std::uint32_t pageTableImage = 0; // virtual page table; 0 without
    std::uint32_t unused[2] = {};
};
static_assert(sizeof(OpaquePush) == sizeof(PushWords));
static_assert(offsetof(OpaquePush, firstObject) == 0);
static_assert(offsetof(OpaquePush, sunShadowImage) == 4);
static_assert(offsetof(OpaquePush, occlusionImage) == 8);
static_assert(offsetof(OpaquePush, flags) == 12);
static_assert(offsetof(OpaquePush, localShadowImage) == 16);
static_assert(offsetof(OpaquePush, pageTableImage) == 20);

// The push block without its first object (set per draw); `indexOf` gives an
// image's bindless index.
ORVANE_PASSES_API PushWords opaqueWords(const OpaquePassInputs& inputs,
                                        const std::function<std::uint32_t(RGImage)>& indexOf);

// Adds the pass and returns whether its recording may be split.
ORVANE_PASSES_API bool addOpaquePass(RenderGraph& graph, OpaquePassInputs inputs);

// The pipelines of OpaquePipelines: standard, two-sided, skinned.
ORVANE_PASSES_API std::array<PipelineDesc, 3> opaquePipelines(const PipelineFormats& formats);

} // namespace orvane::render
