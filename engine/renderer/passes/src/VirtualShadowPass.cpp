/*
 * Updates a cached virtual shadow map: one pass uploads the page table, another redraws the listed
 * pages in their tiles of the pool. A page is first reset by a clear triangle confined to its
 * tile, then its casters are drawn through recordShadowDraws. Tiles that are not listed keep the
 * depth they already hold.
 */
#include <orvane/passes/VirtualShadowPass.h>

#include <algorithm>
#include <utility>

#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

void addVirtualShadowPageTablePass(RenderGraph& graph, RGImage pageTable, std::vector<float> texels)
{
    // The upload expects a full table, so a short vector is padded with zeros and a long one is
    // cut; otherwise the copy could read past the end.
    texels.resize(kVirtualShadowPageTableFloats, 0.0f);
    graph.addPass(
        "VirtualShadowPageTable", [pageTable](PassBuilder& pass) { pass.copyTo(pageTable); },
        [pageTable, texels = std::move(texels)](PassContext& context) {
            // The callback owns texels, so the data is still there whenever the graph runs it.
            context.commandList->writeTexture(context.texture(pageTable), 0, 0, texels.data(),
                                              kVirtualShadowPageTableRowPitch, 0);
        });
}

std::uint32_t virtualShadowPageDraws(const std::vector<VirtualShadowPage>& pages)
{
    std::size_t draws = 0;
    for (const VirtualShadowPage& page : pages) {
        // The extra one is the page's clear draw: pages with 3 and 0 casters count as 4 + 1 = 5.
        draws += 1 + page.casters.size();
    }
    return static_cast<std::uint32_t>(draws);
}

bool addVirtualShadowPagesPass(RenderGraph& graph, VirtualShadowPagesInputs inputs)
{
    const bool parallel = recordsInParallel(virtualShadowPageDraws(inputs.pages), inputs.parallelThreshold);
    // Copied out for the setup callback, as inputs itself is moved into the execute callback.
    const RGImage pool = inputs.pool;
    graph.addRasterPass(
        "VirtualShadowPages",
        [&](PassBuilder& pass) {
            // Load keeps the pages that are not redrawn, so the 0.0 does not act as a clear value.
            pass.writeDepth(pool, LoadOp::Load, 0.0f);
            pass.recordInParallel(parallel);
        },
        [inputs = std::move(inputs)](PassContext& context) {
            const gpu::BindingSetHandle images = passImageSet(context, inputs.bindings, {});
            const gpu::GraphicsState passState =
                shadowPassState(context, inputs.pipelines, inputs.bindings, images.get());
            // Shares the framebuffer and bindings of the caster draws and differs in its pipeline;
            // the viewport is set for each page.
            gpu::GraphicsState clearState = passState;
            clearState.pipeline = inputs.clear;
            const PushWords noWords{};
            // Ranges are made of whole pages, so a page's clear and its casters go to the same
            // list in that order.
            context.recordParallel(inputs.pages.size(), kVirtualShadowPagesPerList,
                                   [&](gpu::ICommandList* list, std::size_t begin, std::size_t end) {
                                       for (std::size_t p = begin; p < end; ++p) {
                                           const VirtualShadowPage& page = inputs.pages[p];
                                           ShadowView view;
                                           view.mode = ShadowDrawMode::VirtualPage;
                                           // The page's origin serves as the texel offset of its
                                           // tile in the pool.
                                           view.tile = {page.origin.x, page.origin.y, inputs.pageTexels};
                                           view.pageCenterX = page.centre.x;
                                           view.pageCenterY = page.centre.y;
                                           view.pageScale = page.scale;
                                           // Back to the far depth first: a clear of the whole pool would
                                           // lose the cached pages.
                                           gpu::GraphicsState clear = clearState;
                                           clear.setViewport(shadowTileViewport(view.tile));
                                           list->setGraphicsState(clear);
                                           list->setPushConstants(noWords.data(), sizeof(noWords));
                                           list->draw(gpu::DrawArguments().setVertexCount(3));
                                           // Starts from passState, not from the clear state, so
                                           // the clear pipeline does not carry over to the
                                           // casters.
                                           recordShadowDraws(*list, passState, inputs.pipelines, view, page.casters);
                                       }
                                   });
        });
    return parallel;
}

PipelineDesc virtualShadowClearPipeline(const PipelineFormats& formats)
{
    // The depth test has to pass regardless of what the tile holds, or the far value would lose
    // against nearer cached depth. Without culling, the triangle's winding does not matter.
    return depthOnlyPipeline("VirtualShadowClear", "vsm.clear.vert", "", kVertexLayoutNone, kCullNone, kCompareAlways,
                             formats);
}

} // namespace orvane::render
