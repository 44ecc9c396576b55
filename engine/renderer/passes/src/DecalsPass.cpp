/*
 * Hands the decal objects to addObjectDrawPass as the "Decals" pass, and describes a pipeline that
 * culls front faces and multiplies into the colour.
 */
#include <orvane/passes/DecalsPass.h>

#include <utility>

namespace orvane::render {

std::uint32_t addDecalsPass(RenderGraph& graph, ObjectDrawPassInputs inputs)
{
    return addObjectDrawPass(graph, "Decals", std::move(inputs));
}

PipelineDesc decalsPipeline(const PipelineFormats& formats)
{
    return overlaidPipeline("Decals", "decal.vert", "decal.frag", kVertexLayoutPosition, kCullFront, kBlendMultiply,
                            formats);
}

} // namespace orvane::render
