/*
 * Lays down the scene depth before shading by drawing the frame's meshes with depth pipelines. The
 * pass picks a pipeline for each draw from its skinning and flags, and recordMeshDraws does the
 * recording. Large draw lists may be split into ranges, each recorded on its own command list from
 * the same starting state.
 */
#include <orvane/passes/DepthPrepassPass.h>

#include <bit>
#include <utility>

#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>

#include "MeshDrawRecording.h"

namespace orvane::render {

gpu::IGraphicsPipeline* depthPipelineFor(const DepthPipelines& pipelines, bool skinned, std::uint8_t flags)
{
    // Skinning wins over the flags: a skinned mesh that is also masked or two-sided still gets the
    // skinned pipeline.
    if (skinned) {
        return pipelines.skinned;
    }
    // The whole flag value is compared, not single bits, so the combination needs its own case,
    // and a value with any further bit set falls to the standard pipeline.
    switch (flags) {
    case kDrawAlphaMasked:
        return pipelines.masked;
    case kDrawTwoSided:
        return pipelines.twoSided;
    case kDrawAlphaMasked | kDrawTwoSided:
        return pipelines.maskedTwoSided;
    default:
        return pipelines.standard;
    }
}

bool addDepthPrepass(RenderGraph& graph, DepthPrepassInputs inputs)
{
    const bool parallel = recordsInParallel(inputs.draws.size(), inputs.parallelThreshold);
    // Copied out because inputs is moved into the recording callback below, while the setup
    // callback still needs the handle.
    const RGImage depth = inputs.sceneDepth;
    graph.addRasterPass(
        "DepthPrepass",
        [&](PassBuilder& pass) {
            // Depth is cleared to 0 because the pipelines pass on greater: here larger values are
            // nearer.
            pass.writeDepth(depth, LoadOp::Clear, 0.0f);
            pass.recordInParallel(parallel);
        },
        [inputs = std::move(inputs)](PassContext& context) {
            // Without draws the pass still exists, so the depth image is still cleared for its
            // later readers.
            if (inputs.draws.empty()) {
                return;
            }
            const gpu::BindingSetHandle images = passImageSet(context, inputs.bindings, {});
            const gpu::GraphicsState standard =
                standardPassState(context, inputs.pipelines.standard, inputs.bindings, images.get());
            const MeshPipelineChoice choose = [&inputs](const DrawItem& item) {
                return depthPipelineFor(inputs.pipelines, item.mesh->skinned(), item.flags);
            };
            // Each job gets a half-open range: begin 64 and end 128 record the 64 draws from 64 to
            // 127. The shared state and the chooser are only read by the jobs.
            context.recordParallel(inputs.draws.size(), kParallelRecordingGrain,
                                   [&](gpu::ICommandList* list, std::size_t begin, std::size_t end) {
                                       recordMeshDraws(*list, standard,
                                                       std::span(inputs.draws).subspan(begin, end - begin), choose,
                                                       std::bit_cast<PushWords>(DepthPush{}));
                                   });
        });
    return parallel;
}

std::array<PipelineDesc, 5> depthPrepassPipelines(const PipelineFormats& formats)
{
    return {
        depthOnlyPipeline("DepthPrepass", "depth.vert", "", kVertexLayoutPosition, kCullBack, kCompareGreater, formats),
        depthOnlyPipeline("DepthPrepassSkinned", "depth.skinned.vert", "", kVertexLayoutSkinnedDepth, kCullBack,
                          kCompareGreater, formats),
        depthOnlyPipeline("DepthPrepassTwoSided", "depth.vert", "", kVertexLayoutPosition, kCullNone, kCompareGreater,
                          formats),
        depthOnlyPipeline("DepthPrepassMaskedTwoSided", "depth.masked.vert", "depth.masked.frag", kVertexLayoutMesh,
                          kCullNone, kCompareGreater, formats),
        depthOnlyPipeline("DepthPrepassMasked", "depth.masked.vert", "depth.masked.frag", kVertexLayoutMesh, kCullBack,
                          kCompareGreater, formats),
    };
}

} // namespace orvane::render
