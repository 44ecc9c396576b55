#include <orvane/passes/HudPass.h>

#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/SrgbFormat.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

PushWords hudWords(std::uint32_t atlasIndex, gpu::Format outputFormat)
{
    return {atlasIndex, kLinearClampSamplerIndex, 0, isSrgbFormat(outputFormat) ? 0u : 1u, 0, 0, 0, 0};
}

void addHudPass(RenderGraph& graph, const HudPassInputs& inputs)
{
    graph.addRasterPass(
        "HUD",
        [&](PassBuilder& pass) {
            pass.sample(inputs.atlas);
            pass.writeColor(inputs.output, LoadOp::Load, glm::vec4(0.0f));
        },
        [inputs](PassContext& context) {
            const gpu::BindingSetHandle set = passImageSet(context, inputs.bindings, PassImages{inputs.atlas});
            gpu::GraphicsState state = standardPassState(context, inputs.pipeline, inputs.bindings, set.get());
            state.addVertexBuffer({inputs.vertices, 0, 0});
            context.commandList->setGraphicsState(state);
            const PushWords push = hudWords(context.bindlessIndex(inputs.atlas), inputs.outputFormat);
            context.commandList->setPushConstants(push.data(), sizeof(push));
            if (inputs.vertexCount > 0) {
                context.commandList->draw(gpu::DrawArguments().setVertexCount(inputs.vertexCount));
            }
        });
}

} // namespace orvane::render
