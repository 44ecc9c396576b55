/*
 * Creates the sun's shadow atlas and records the casters of each cascade into the tile its view
 * names.
 */
#include <orvane/passes/SunShadowPass.h>

#include <cstddef>
#include <utility>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

ShadowPassResult addSunShadowPass(RenderGraph& graph, SunShadowPassInputs inputs)
{
    // The threshold is compared with the total over all cascades: four cascades of 300 draws count
    // as 1200.
    std::size_t draws = 0;
    for (const ShadowViewDraws& cascade : inputs.cascades) {
        draws += cascade.draws.size();
    }
    ShadowPassResult result;
    result.parallel = recordsInParallel(draws, inputs.parallelThreshold);
    result.atlas = graph.createImage("SunShadowAtlas", {inputs.depthFormat, inputs.atlasSize, inputs.atlasSize});
    graph.addRasterPass(
        "SunShadow",
        [&](PassBuilder& pass) {
            // One clear of the whole atlas serves all cascades, since they share this target.
            pass.writeDepth(result.atlas, LoadOp::Clear, 1.0f);
            pass.recordInParallel(result.parallel);
        },
        [inputs = std::move(inputs)](PassContext& context) {
            recordShadowViews(context, inputs.bindings, inputs.pipelines, inputs.cascades);
        });
    return result;
}

} // namespace orvane::render
