/*
 * Draws 2D vertices textured from one atlas over the output, alpha blended and without depth, with
 * the push words left to a function from the caller so that different 2D passes can share the
 * recording.
 */
#include <orvane/passes/Screen2DPass.h>

#include <utility>

#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

void addScreen2DPass(RenderGraph& graph, std::string name, const Screen2DPassInputs& inputs, Screen2DWords words)
{
    graph.addRasterPass(
        std::move(name),
        [&](PassBuilder& pass) {
            pass.sample(inputs.atlas);
            pass.writeColor(inputs.output, LoadOp::Load, glm::vec4(0.0f));
        },
        [inputs, words](PassContext& context) {
            const gpu::BindingSetHandle images = passImageSet(context, inputs.bindings, PassImages{inputs.atlas});
            gpu::GraphicsState state = standardPassState(context, inputs.pipeline, inputs.bindings, images.get());
            state.addVertexBuffer({inputs.vertices, 0, 0});
            context.commandList->setGraphicsState(state);
            // Called during execution because the atlas's bindless index comes from the context.
            const PushWords push = words(context.bindlessIndex(inputs.atlas), inputs.outputFormat);
            context.commandList->setPushConstants(push.data(), sizeof(push));
            // Without vertices the pass still sets its state and push words but issues no draw.
            if (inputs.vertexCount > 0) {
                context.commandList->draw(gpu::DrawArguments().setVertexCount(inputs.vertexCount));
            }
        });
}

PipelineDesc screen2DPipeline()
{
    PipelineDesc desc = describePipeline("Screen2D", "hud.vert", "hud.frag", kVertexLayoutScreen2D, kCullNone);
    desc.blend = kBlendAlpha;
    return desc;
}

} // namespace orvane::render
