#pragma once

// What the tests of the scene passes share: a validated render context, one frame
// slot as the frame driver keeps it, the fixed pipelines (made on first use) and the
// output pipelines per format, frame bindings over given frame constants, and the
// recording, submission and read-back of one graph.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/FramebufferCache.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/ScenePipelines.h>

#include "../RenderContextTest.h"
#include "../shaders/EngineShaderTest.h"

namespace orvane::render::test {

class PassTest : public RenderContextTest {
protected:
    void SetUp() override;
    void TearDown() override;

    gpu::IGraphicsPipeline* pipeline(ScenePipeline which);
    // The output pipeline of `desc` made for `format`.
    gpu::IGraphicsPipeline* outputPipeline(const PipelineDesc& desc, gpu::Format format);
    // Writes `constants`, the object records `objects` (objectRecord(); none: one
    // zero record) and one empty record into each other frame buffer, and returns
    // the bindings every pass takes.
    FrameBindings bindings(const FrameConstantBytes& constants = {}, const std::vector<float>& objects = {});

    // Begins a frame on the slot, executes `graph`, submits it and waits.
    void run(RenderGraph& graph);
    // Begins a frame on the slot and returns what the graph executes with.
    GraphRuntime beginFrame();
    // The names of the graph's passes, in order.
    static std::vector<std::string> passNames(const RenderGraph& graph);
    // The texture behind a graph image after run().
    static gpu::ITexture* texture(const RenderGraph& graph, RGImage image);
    // The description of a graph image: its size and format.
    static const RenderGraph::Resource& resource(const RenderGraph& graph, const std::string& name);

    std::unique_ptr<FrameResources> frame;
    FramebufferCache cache;
    gpu::TextureHandle placeholder;

private:
    std::map<ScenePipeline, gpu::GraphicsPipelineHandle> scene_;
    std::map<std::pair<std::string, gpu::Format>, gpu::GraphicsPipelineHandle> output_;
    std::uint64_t frameNumber_ = 0;
};

} // namespace orvane::render::test
