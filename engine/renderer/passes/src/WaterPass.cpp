/*
 * Adds water drawing by passing the caller's inputs to the shared object pass, and describes its
 * pipeline as alpha blended, unculled and fed by positions.
 */
#include <orvane/passes/WaterPass.h>

#include <utility>

namespace orvane::render {

std::uint32_t addWaterPass(RenderGraph& graph, ObjectDrawPassInputs inputs)
{
    return addObjectDrawPass(graph, "Water", std::move(inputs));
}

PipelineDesc waterPipeline(const PipelineFormats& formats)
{
    return overlaidPipeline("Water", "water.vert", "water.frag", kVertexLayoutPosition, kCullNone, kBlendAlpha,
                            formats);
}

} // namespace orvane::render
