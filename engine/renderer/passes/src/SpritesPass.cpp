#include <orvane/passes/SpritesPass.h>

#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/SrgbFormat.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {
namespace {

// Flag bits of the 2D shader's word 3.
constexpr std::uint32_t kSpritesEncodeOutputFlag = 1; // the output does not encode sRGB itself
constexpr std::uint32_t kSpritesColorAtlasFlag = 2; // the atlas is a colour image

} // namespace

PushWords spritesWords(std::uint32_t atlasIndex, gpu::Format outputFormat)
{
    const std::uint32_t flags = kSpritesColorAtlasFlag | (isSrgbFormat(outputFormat) ? 0u : kSpritesEncodeOutputFlag);
    return {atlasIndex, kLinearClampSamplerIndex, 0, flags, 0, 0, 0, 0};
}

void addSpritesPass(RenderGraph& graph, const SpritesPassInputs& inputs)
{
    graph.addRasterPass(
        "Sprites",
        [&](PassBuilder& pass) {
            pass.sample(inputs.atlas);
            pass.writeColor(inputs.output, LoadOp::Load, glm::vec4(0.0f));
        },
        [inputs](PassContext& context) {
            const gpu::BindingSetHandle images = passImageSet(context, inputs.bindings, PassImages{inputs.atlas});
            gpu::GraphicsState state = standardPassState(context, inputs.pipeline, inputs.bindings, images.get());
            state.addVertexBuffer({inputs.vertices, 0, 0});
            context.commandList->setGraphicsState(state);
            const PushWords push = spritesWords(context.bindlessIndex(inputs.atlas), inputs.outputFormat);
            context.commandList->setPushConstants(push.data(), sizeof(push));
            context.commandList->draw(gpu::DrawArguments().setVertexCount(inputs.vertexCount));
        });
}

} // namespace orvane::render
