#pragma once

// "DepthPrepass": fills the scene depth (reversed: cleared to 0, nearer is greater)
// with every visible draw before anything is shaded, over parallel command lists
// when the list is long. The pipeline follows the mesh and the flags: skinned meshes
// always take the skinned pipeline; otherwise alpha-masked items are alpha-tested
// and two-sided ones drawn without culling.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvane/frame/DrawItem.h>
#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct DepthPipelines {
    gpu::IGraphicsPipeline* standard = nullptr; // "DepthPrepass"
    gpu::IGraphicsPipeline* skinned = nullptr; // "DepthPrepassSkinned"
    gpu::IGraphicsPipeline* twoSided = nullptr; // "DepthPrepassTwoSided"
    gpu::IGraphicsPipeline* masked = nullptr; // "DepthPrepassMasked"
    gpu::IGraphicsPipeline* maskedTwoSided = nullptr; // "DepthPrepassMaskedTwoSided"
};

ORVANE_PASSES_API gpu::IGraphicsPipeline* depthPipelineFor(const DepthPipelines& pipelines, bool skinned,
                                                           std::uint8_t flags);

// The push block, DepthPush of push_constants.glsl: only the first object, set per draw.
struct DepthPush {
    std::uint32_t firstObject = 0;
    std::uint32_t unused[7] = {};
};
static_assert(sizeof(DepthPush) == sizeof(PushWords));
static_assert(offsetof(DepthPush, firstObject) == 0);

struct DepthPrepassInputs {
    DepthPipelines pipelines;
    FrameBindings bindings;
    RGImage sceneDepth;
    std::vector<DrawItem> draws; // the visible list after instance merging
    std::uint32_t parallelThreshold = 256;
};

// Adds the pass (also for an empty list: the clear still happens) and returns
// whether its recording may be split.
ORVANE_PASSES_API bool addDepthPrepass(RenderGraph& graph, DepthPrepassInputs inputs);

// The pipelines of DepthPipelines: standard, skinned, two-sided, masked two-sided,
// masked.
ORVANE_PASSES_API std::array<PipelineDesc, 5> depthPrepassPipelines(const PipelineFormats& formats);

} // namespace orvane::render
