/*
 * Gathers the pipeline descriptions of the separate passes into one list for the scene and one for
 * the output. The scene builders take the formats to render to, while the output builders take
 * none. Both lists are filled by order, so the order in which a pass returns its own descriptions
 * matters here too.
 */
#include <orvane/passes/ScenePipelines.h>

#include <orvane/passes/BloomPass.h>
#include <orvane/passes/DecalsPass.h>
#include <orvane/passes/DepthOfFieldPass.h>
#include <orvane/passes/DepthPrepassPass.h>
#include <orvane/passes/FxaaPass.h>
#include <orvane/passes/GridPass.h>
#include <orvane/passes/OpaquePass.h>
#include <orvane/passes/OverlayPass.h>
#include <orvane/passes/ParticlesPass.h>
#include <orvane/passes/Screen2DPass.h>
#include <orvane/passes/ShadowDrawRecording.h>
#include <orvane/passes/SkyPass.h>
#include <orvane/passes/SsaoPass.h>
#include <orvane/passes/SunShaftsPass.h>
#include <orvane/passes/TonemapPass.h>
#include <orvane/passes/VirtualShadowPass.h>
#include <orvane/passes/WaterPass.h>

namespace orvane::render {

std::array<PipelineDesc, kScenePipelineCount> scenePipelines(const PipelineFormats& formats)
{
    const auto opaque = opaquePipelines(formats);
    const auto particles = particlePipelines(formats);
    const auto shadow = shadowPipelines(formats);
    const auto depth = depthPrepassPipelines(formats);
    const auto ssao = ssaoPipelines(formats);
    const auto bloom = bloomPipelines(formats);
    const auto shafts = sunShaftsPipelines(formats);
    // Inserting an entry shifts all later ones: opaque is at 1 to 3, shadows at 7 to 9, the depth
    // pre-pass at 11 to 15, the shafts at 23 and 24. A kScenePipelineCount below these 25 entries
    // does not compile.
    return {
        skyPipeline(formats),
        opaque[0],
        opaque[1],
        opaque[2],
        gridPipeline(formats),
        particles[0],
        particles[1],
        shadow[0],
        shadow[1],
        shadow[2],
        virtualShadowClearPipeline(formats),
        depth[0],
        depth[1],
        depth[2],
        depth[3],
        depth[4],
        ssao[0],
        ssao[1],
        bloom[0],
        bloom[1],
        decalsPipeline(formats),
        waterPipeline(formats),
        depthOfFieldPipeline(formats),
        shafts[0],
        shafts[1],
    };
}

OutputPipelines outputPipelines()
{
    // Values are matched to the members of OutputPipelines by order, not by name.
    return {tonemapPipeline(), fxaaPipeline(), overlayPipeline(), screen2DPipeline()};
}

} // namespace orvane::render
