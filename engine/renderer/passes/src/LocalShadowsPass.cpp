/*
 * Creates a square depth atlas and draws the local lights' shadow views into it in one pass.
 */
#include <orvane/passes/LocalShadowsPass.h>

#include <utility>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

RGImage addLocalShadowsPass(RenderGraph& graph, LocalShadowsPassInputs inputs)
{
    // Created before inputs is moved into the callback, since its format and size are read from
    // there.
    const RGImage atlas =
        graph.createImage("LocalShadowAtlas", {inputs.depthFormat, inputs.atlasSize, inputs.atlasSize});
    graph.addRasterPass(
        "LocalShadows", [&](PassBuilder& pass) { pass.writeDepth(atlas, LoadOp::Clear, 1.0f); },
        [inputs = std::move(inputs)](PassContext& context) {
            recordShadowViews(context, inputs.bindings, inputs.pipelines, inputs.views);
        });
    return atlas;
}

} // namespace orvane::render
