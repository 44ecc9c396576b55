/*
 * Records shadow casters for a number of views into tiles of one depth target. recordShadowViews
 * builds one image set and one pass state, then splits the views over command lists. For each
 * view, recordShadowDraws narrows a copy of that state to the view's tile and hands the casters to
 * recordMeshDraws. Virtual shadow pages enter at recordShadowDraws, after a clear of their own.
 */
#include <orvane/passes/ShadowDrawRecording.h>

#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/PassContext.h>
#include <orvane/gpu/CommandList.h>

#include "MeshDrawRecording.h"

namespace orvane::render {

gpu::IGraphicsPipeline* shadowPipelineFor(const ShadowPipelines& pipelines, bool skinned, std::uint8_t flags)
{
    // Tested before the mask flag, so kDrawAlphaMasked does not change the choice for a skinned
    // item.
    if (skinned) {
        return pipelines.skinned;
    }
    return (flags & kDrawAlphaMasked) != 0 ? pipelines.masked : pipelines.standard;
}

gpu::ViewportState shadowTileViewport(const ShadowTile& tile)
{
    gpu::ViewportState state;
    const float minX = static_cast<float>(tile.x);
    const float minY = static_cast<float>(tile.y);
    const float size = static_cast<float>(tile.size);
    // Ordered as minimum and maximum x, then y, then depth: a tile at (1024, 0) of size 512 gives
    // {1024, 1536, 0, 512, 0, 1}.
    state.viewport = {minX, minX + size, minY, minY + size, 0.0f, 1.0f};
    // The scissor covers the same rectangle, which serves to keep depth writes off the
    // neighbouring tiles.
    state.scissor = {static_cast<std::int32_t>(tile.x), static_cast<std::int32_t>(tile.x + tile.size),
                     static_cast<std::int32_t>(tile.y), static_cast<std::int32_t>(tile.y + tile.size)};
    return state;
}

PushWords shadowWords(const ShadowView& view)
{
    // Cascades and virtual pages share this block; the page recorder fills in mode, centre and
    // scale and leaves viewIndex at its default.
    return std::bit_cast<PushWords>(ShadowPush{.viewIndex = view.viewIndex,
                                               .mode = view.mode,
                                               .pageCenterX = view.pageCenterX,
                                               .pageCenterY = view.pageCenterY,
                                               .pageScale = view.pageScale});
}

gpu::GraphicsState shadowPassState(const PassContext& context, const ShadowPipelines& pipelines,
                                   const FrameBindings& bindings, gpu::IBindingSet* passImages)
{
    return standardPassState(context, pipelines.standard, bindings, passImages);
}

void recordShadowDraws(gpu::ICommandList& commandList, const gpu::GraphicsState& passState,
                       const ShadowPipelines& pipelines, const ShadowView& view, std::span<const DrawItem> draws)
{
    // A copy, because passState is shared by lists that may be recorded in parallel.
    gpu::GraphicsState state = passState;
    state.setViewport(shadowTileViewport(view.tile));
    const MeshPipelineChoice choose = [&pipelines](const DrawItem& item) {
        return shadowPipelineFor(pipelines, item.mesh->skinned(), item.flags);
    };
    recordMeshDraws(commandList, state, draws, choose, shadowWords(view));
}

void recordShadowViews(PassContext& context, const FrameBindings& bindings, const ShadowPipelines& pipelines,
                       std::span<const ShadowViewDraws> views)
{
    const gpu::BindingSetHandle images = passImageSet(context, bindings, {});
    const gpu::GraphicsState passState = shadowPassState(context, pipelines, bindings, images.get());
    // The unit of work is a view, so the draws of one view are never divided between ranges.
    context.recordParallel(views.size(), 1, [&](gpu::ICommandList* list, std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            recordShadowDraws(*list, passState, pipelines, views[v].view, views[v].draws);
        }
    });
}

std::array<PipelineDesc, 3> shadowPipelines(const PipelineFormats& formats)
{
    // The order is standard, skinned, masked, unlike the opaque list, where skinned comes last.
    // Only the masked variant names a fragment shader, as the others need nothing beyond depth.
    return {
        shadowCasterPipeline("SunShadow", "shadow.vert", "", kVertexLayoutMesh, formats),
        shadowCasterPipeline("SunShadowSkinned", "shadow.skinned.vert", "", kVertexLayoutSkinnedDepth, formats),
        shadowCasterPipeline("SunShadowMasked", "shadow.masked.vert", "shadow.masked.frag", kVertexLayoutMesh, formats),
    };
}

} // namespace orvane::render
