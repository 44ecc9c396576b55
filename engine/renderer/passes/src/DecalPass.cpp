/*
 * Records the decal objects through the shared object draw pass under the name "Decals", and
 * describes their front-culled, multiply-blended pipeline.
 */
#include <orvane/passes/DecalPass.h>

#include <utility>

namespace orvane::render {

std::uint32_t addDecalPass(RenderGraph& graph, ObjectDrawPassInputs inputs)
{
    return addObjectDrawPass(graph, "Decals", std::move(inputs));
}

PipelineDesc decalPipeline(const PipelineFormats& formats)
{
    return overlaidPipeline("Decals", "decal.vert", "decal.frag", kVertexLayoutPosition, kCullFront, kBlendMultiply,
        formats);
}

} // namespace orvane::render
