/*
 * Runs render graphs on a real device the way a frame loop would, but with a single frame slot
 * that is waited on after each submission. Pipelines are created on first request and kept for the
 * length of one test. A test first calls bindings() to fill the frame buffers, builds a graph with
 * the result, then calls run() and reads textures back. Waiting for the GPU is what allows the
 * same lists, buffers and transient images to be used again by the next graph.
 */
#include "PassTest.h"

#include <array>
#include <cstddef>
#include <stdexcept>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/GpuProfiler.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/Device.h>

namespace orvane::render::test {

void PassTest::SetUp()
{
    RenderContextTest::SetUp();
    ASSERT_TRUE(context);
    frame = std::make_unique<FrameResources>();
    frame->transientImages = std::make_unique<TransientImagePool>(context->gpu(), context->bindless());
    frame->profiler = std::make_unique<GpuProfiler>(context->gpu(), context->caps().timestamps);
    // Four zero bytes make one RGBA texel, so the placeholder is black with zero alpha.
    const std::array<std::byte, 4> black{};
    const std::array<std::span<const std::byte>, 1> mips{std::span<const std::byte>(black)};
    placeholder = context->createTexture(mips, 1, 1, gpu::Format::RGBA8_UNORM, "PassImagePlaceholder");
}

void PassTest::TearDown()
{
    // The context is null when the base set-up failed, and tear-down still runs then. Otherwise
    // the GPU must be idle before the objects it may be using are released, and they all go before
    // the base class ends the context.
    if (context) {
        context->gpu()->waitForIdle();
    }
    scene_.clear();
    output_.clear();
    placeholder.reset();
    cache.clear();
    frame.reset();
    RenderContextTest::TearDown();
}

gpu::IGraphicsPipeline* PassTest::pipeline(ScenePipeline which)
{
    gpu::GraphicsPipelineHandle& slot = scene_[which];
    if (!slot) {
        PipelineFormats formats;
        formats.depth = context->depthFormat();
        // The enum value is the index into the table from scenePipelines(), so the two must keep
        // the same order.
        slot = context->createPipeline(scenePipelines(formats)[static_cast<std::size_t>(which)]);
    }
    return slot.get();
}

gpu::IGraphicsPipeline* PassTest::outputPipeline(const PipelineDesc& desc, gpu::Format format)
{
    // The key is name and format. Two descriptions with the same name would share one pipeline, so
    // names must be unique.
    gpu::GraphicsPipelineHandle& slot = output_[{desc.name, format}];
    if (!slot) {
        PipelineDesc forFormat = desc;
        forFormat.colorFormats = {format};
        slot = context->createPipeline(forFormat);
    }
    return slot.get();
}

FrameBindings PassTest::bindings(const FrameConstantBytes& constants, const std::vector<float>& objects)
{
    gpu::IDevice* device = context->gpu();
    const auto bytes = [](const auto& values) { return std::as_bytes(std::span(values)); };
    frame->frameConstants.write(device, bytes(constants.floats()), DynamicBuffer::Kind::Constant, 3120,
                                "FrameConstants");
    frame->frameObjects.write(device, bytes(objects), DynamicBuffer::Kind::Structured, 208, "FrameObjects");
    frame->frameJoints.write(device, {}, DynamicBuffer::Kind::Structured, 64, "FrameJoints");
    frame->framePointLights.write(device, {}, DynamicBuffer::Kind::Structured, 64, "FramePointLights");
    frame->frameLightGrid.write(device, {}, DynamicBuffer::Kind::Structured, 4, "FrameLightGrid");

    // The raw pointers in the result belong to the fixture or its context and are valid only until
    // TearDown().
    FrameBindings result;
    result.frameSet = frame->bindingSet(device, context->frameLayout(), context->samplers());
    result.bindless = &context->bindless();
    result.device = device;
    result.passImageLayout = context->passImageLayout();
    result.placeholder = placeholder.get();
    return result;
}

GraphRuntime PassTest::beginFrame()
{
    ++frameNumber_;
    // Starts handing out command lists from the first one again, which is allowed because run()
    // waited for the previous frame.
    frame->listsUsed = 0;
    frame->transientImages->beginFrame();
    cache.prune(frameNumber_);

    GraphRuntime runtime;
    runtime.device = context->gpu();
    runtime.transientPool = frame->transientImages.get();
    runtime.profiler = frame->profiler.get();
    runtime.framebufferCache = &cache;
    runtime.frameNumber = frameNumber_;
    runtime.newCommandList = [this] { return frame->nextList(context->gpu()); };
    runtime.bindless = &context->bindless();
    return runtime;
}

void PassTest::run(RenderGraph& graph)
{
    GraphRuntime runtime = beginFrame();
    // Taken after beginFrame(), which resets the list counter.
    gpu::CommandListHandle first = frame->nextList(context->gpu());
    frame->profiler->beginFrame(first);
    std::vector<gpu::CommandListHandle> lists = graph.execute(std::move(first), runtime);
    // The last list comes back still open, so the profiler can end its frame there before it is
    // closed. `raw` borrows the pointers that `lists` keeps alive.
    frame->profiler->endFrame(lists.back());
    lists.back()->close();
    std::vector<gpu::ICommandList*> raw(lists.begin(), lists.end());
    context->gpu()->executeCommandLists(raw.data(), raw.size());
    context->gpu()->waitForIdle();
    context->gpu()->runGarbageCollection();
    frame->profiler->resolve();
}

std::vector<std::string> PassTest::passNames(const RenderGraph& graph)
{
    std::vector<std::string> names;
    for (const RenderGraph::Pass& pass : graph.passes()) {
        names.push_back(pass.name);
    }
    return names;
}

gpu::ITexture* PassTest::texture(const RenderGraph& graph, RGImage image)
{
    return graph.resources().at(image.index).texture;
}

const RenderGraph::Resource& PassTest::resource(const RenderGraph& graph, const std::string& name)
{
    // Returns the first resource with this name, as a reference into the graph, which must outlive
    // it.
    for (const RenderGraph::Resource& resource : graph.resources()) {
        if (resource.name == name) {
            return resource;
        }
    }
    throw std::out_of_range("no image " + name);
}

} // namespace orvane::render::test
