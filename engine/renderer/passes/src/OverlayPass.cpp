/*
 * Draws a ready-made vertex buffer over the existing output in one alpha-blended, unindexed draw
 * with no depth attached.
 */
#include <orvane/passes/OverlayPass.h>

#include <bit>

#include <glm/vec4.hpp>

#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/SrgbFormat.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

PushWords overlayWords(gpu::Format outputFormat)
{
    // An sRGB target encodes on write, so the shader is told not to do it again: an sRGB format
    // gives 0, any other gives 1.
    return std::bit_cast<PushWords>(OverlayPush{.encodeOutput = isSrgbFormat(outputFormat) ? 0u : 1u});
}

void addOverlayPass(RenderGraph& graph, const OverlayPassInputs& inputs)
{
    graph.addRasterPass(
        "Overlay", [&](PassBuilder& pass) { pass.writeColor(inputs.output, LoadOp::Load, glm::vec4(0.0f)); },
        [inputs](PassContext& context) {
            // Nothing is sampled; the fallback mode still binds its (placeholder) set 2.
            const gpu::BindingSetHandle images = passImageSet(context, inputs.bindings, PassImages{});
            // The handle in images keeps the set alive while the state refers to it by raw
            // pointer.
            gpu::GraphicsState state = standardPassState(context, inputs.pipeline, inputs.bindings, images.get());
            state.vertexBuffers.push_back({inputs.vertices, 0, 0});
            context.commandList->setGraphicsState(state);
            const PushWords push = overlayWords(inputs.outputFormat);
            context.commandList->setPushConstants(push.data(), sizeof(push));
            context.commandList->draw(gpu::DrawArguments().setVertexCount(inputs.vertexCount));
        });
}

PipelineDesc overlayPipeline()
{
    PipelineDesc desc =
        describePipeline("Overlay", "overlay.vert", "overlay.frag", kVertexLayoutColoredLine, kCullNone);
    // Blending is set afterwards because describePipeline is given none here.
    desc.blend = kBlendAlpha;
    return desc;
}

} // namespace orvane::render
