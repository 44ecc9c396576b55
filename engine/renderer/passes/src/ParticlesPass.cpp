/*
 * Draws ranges of one shared particle vertex buffer over the scene colour, with scene depth
 * declared as a read. Ranges are recorded in the order given, so the caller's order decides how
 * alpha-blended particles layer. The pipeline and the push word come from the range itself.
 */
#include <orvane/passes/ParticlesPass.h>

#include <bit>
#include <utility>

#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

PushWords particleWords(std::uint32_t blendMode)
{
    // The mode goes into the word unchanged and does not select the pipeline, so range.pipeline
    // and range.blendMode have to agree.
    return std::bit_cast<PushWords>(ParticlePush{.additive = blendMode});
}

void addParticlesPass(RenderGraph& graph, ParticlesPassInputs inputs)
{
    graph.addRasterPass(
        "Particles",
        [&](PassBuilder& pass) {
            pass.writeColor(inputs.sceneColor, LoadOp::Load, glm::vec4(0.0f));
            pass.readDepth(inputs.sceneDepth);
        },
        [inputs = std::move(inputs)](PassContext& context) {
            // The particle shaders read no pass image; the fallback mode still binds the set.
            const gpu::BindingSetHandle set = passImageSet(context, inputs.bindings, {});
            for (const ParticleDrawRange& range : inputs.draws) {
                // Rebuilt for each range because the pipeline can differ; the image set is shared
                // by them all.
                gpu::GraphicsState state = standardPassState(context, range.pipeline, inputs.bindings, set.get());
                state.addVertexBuffer({inputs.vertices, 0, 0});
                context.commandList->setGraphicsState(state);
                const PushWords push = particleWords(range.blendMode);
                context.commandList->setPushConstants(push.data(), sizeof(push));
                gpu::DrawArguments draw;
                draw.vertexCount = range.vertexCount;
                // A range with firstVertex 12 and vertexCount 6 draws vertices 12 to 17.
                draw.startVertexLocation = range.firstVertex;
                context.commandList->draw(draw);
            }
        });
}

std::array<PipelineDesc, 2> particlePipelines(const PipelineFormats& formats)
{
    return {
        shadedPipeline("ParticlesAlpha", "particle.vert", "particle.frag", kVertexLayoutParticle, kCullNone,
                       kBlendAlpha, formats),
        shadedPipeline("ParticlesAdditive", "particle.vert", "particle.frag", kVertexLayoutParticle, kCullNone,
                       kBlendAdditive, formats),
    };
}

} // namespace orvane::render
