// SceneRenderer::build: the frame set-up, the frame's two scene images and bindings,
// then every pass of the frame table whose condition holds, wired by its row in table
// order.

#include "scene/SceneRenderer.h"
#include "scene/SceneRendererParticles.h"

#include <utility>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/render/RenderContext.h>

#include "overlay/FrameOverlay.h"
#include "scene/FrameHandles.h"
#include "scene/FramePassTable.h"

namespace orvane::render {

SceneDrawStats SceneRenderer::build(RenderGraph& graph, FrameResources& frame, const Scene& scene,
                                    const CameraView& camera, const RenderSettings& settings, RGImage output,
                                    gpu::Format outputFormat, VkExtent2D extent, double time)
{
    // Not const, because the rows wired below may take data out of it, as the virtual shadow
    // passes do with the page table.
    SceneFrame prepared = setUpFrame(frame, scene, camera, settings, extent, time);
    // A copy: what is counted from here on goes into `stats`, and prepared.stats keeps the values
    // of the set-up.
    SceneDrawStats stats = prepared.stats;
    const std::uint32_t width = extent.width;
    const std::uint32_t height = extent.height;
    // Uploaded before the pass conditions are worked out, so that they can depend on whether the
    // frame has particles.
    const FrameParticles particles = uploadFrameParticles(context_.gpu(), frame, scene, camera);
    stats.particles = particles.particles;

    const RGImage sceneColor = graph.createImage("SceneColorHDR", {context_.hdrFormat(), width, height});
    const RGImage sceneDepth = graph.createImage("SceneDepth", {context_.depthFormat(), width, height});
    FrameBindings bindings;
    bindings.frameSet = frame.bindingSet(context_.gpu(), context_.frameLayout(), context_.samplers());
    // Built on the same layout as the set above with other samplers, so a pass can bind either one
    // with the same pipeline.
    bindings.untexturedFrameSet =
        frame.bindingSet(context_.gpu(), context_.frameLayout(), context_.untexturedSamplers());
    bindings.bindless = &context_.bindless();
    bindings.device = context_.gpu();
    bindings.passImageLayout = context_.passImageLayout();
    bindings.placeholder = passImagePlaceholder_.get();
    // Raw pointers into the environment's textures; without an environment both bindings keep
    // their defaults.
    if (prepared.environment != nullptr) {
        bindings.environmentSky = prepared.environment->sky.get();
        bindings.environmentSpecular = prepared.environment->specular.get();
    }

    const FrameOverlay overlay(settings, camera, height);
    // Gathers what the rows need for wiring. It names locals of this call, so a row must not keep
    // a reference to it for later. `current` starts as the scene colour, and since the object is
    // mutable, a change made by one row is seen by the next.
    FrameHandles handles{.renderer = *this,
                         .features = features_,
                         .context = context_,
                         .graph = graph,
                         .frame = frame,
                         .prepared = prepared,
                         .scene = scene,
                         .camera = camera,
                         .settings = settings,
                         .bindings = bindings,
                         .particles = particles,
                         .overlay = overlay,
                         .stats = stats,
                         .sceneColor = sceneColor,
                         .sceneDepth = sceneDepth,
                         .output = output,
                         .outputFormat = outputFormat,
                         .extent = extent,
                         .current = sceneColor};
    // Worked out once before any row is wired, so what a row does to the handles does not change
    // which later rows run.
    const FramePassConditions conditions = framePassConditions(handles);
    for (const FramePassRow& row : framePassTable()) {
        if (row.runs(conditions)) {
            row.wire(handles);
        }
    }

    // Cleared only after all rows are wired: if wiring throws, the lists still describe the last
    // frame that was built completely.
    lastFramePasses_.clear();
    lastFrameSamples_.clear();
    for (const RenderGraph::Pass& pass : graph.passes()) {
        lastFramePasses_.push_back(pass.name);
        // Added for every pass, even one that samples nothing, so that index i means the same pass
        // in both lists.
        std::vector<std::string>& sampled = lastFrameSamples_.emplace_back();
        for (const RenderGraph::Access& access : pass.accesses) {
            if (access.kind == RenderGraph::AccessKind::Sampled) {
                // An access stores an index into the graph's resources, not a name; an image
                // sampled through two accesses of a pass is listed twice.
                sampled.push_back(graph.resources()[access.image].name);
            }
        }
    }
    lastFrameImages_.clear();
    for (const RenderGraph::Resource& image : graph.resources()) {
        lastFrameImages_.push_back(image.name);
    }
    return stats;
}

} // namespace orvane::render
