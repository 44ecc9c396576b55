// The render graph on lavapipe, with validation and synchronisation validation on:
// clears, sampled images, framebuffers, timing scopes and the bindless flush of a
// recorded frame, and what a failed frame leaves for the next one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/FramebufferCache.h>
#include <orvane/frame/GpuProfiler.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/ShaderLibrary.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "../RenderContextTest.h"
#include "../gpu/DrawTest.h"
#include "RecordingCommandList.h"

namespace orvane::render::test {
namespace {

using gpu::Format;

// All four components are exact in a 16-bit float, so a clear to this colour can be compared with
// what is read back by plain equality, without a tolerance.
constexpr glm::vec4 kClearColor{0.25f, 0.5f, 0.75f, 1.0f};

// One frame slot as the frame driver keeps it, and the cache all slots share.
class RenderGraphGpuTest : public RenderContextTest {
protected:
    // The pool and the profiler take the context's device, so they are made after the base class
    // has set the context up. A failed assertion here skips the test body, but TearDown still
    // runs, with frame possibly null.
    void SetUp() override
    {
        RenderContextTest::SetUp();
        ASSERT_TRUE(context);
        frame = std::make_unique<FrameResources>();
        frame->transientImages = std::make_unique<TransientImagePool>(context->gpu(), context->bindless());
        frame->profiler = std::make_unique<GpuProfiler>(context->gpu(), context->caps().timestamps);
    }
    void TearDown() override
    {
        // The cached framebuffers and the slot's pool, profiler and lists were made from the
        // context's device, so they go before the base class's own teardown. Resetting a null
        // frame does nothing, which covers a SetUp that stopped early.
        cache.clear();
        frame.reset();
        RenderContextTest::TearDown();
    }

    // Call this after beginFrame(): the frame number is taken as it stands now. The runtime holds
    // raw pointers into the fixture and a factory that captures it, so it must not outlive the
    // test. Tests that need another pool, no profiler or another list factory overwrite those
    // fields in the result.
    GraphRuntime runtime()
    {
        GraphRuntime runtime;
        runtime.device = context->gpu();
        runtime.transientPool = frame->transientImages.get();
        runtime.profiler = frame->profiler.get();
        runtime.framebufferCache = &cache;
        runtime.frameNumber = frameNumber;
        runtime.newCommandList = [this] { return frame->nextList(context->gpu()); };
        runtime.bindless = &context->bindless();
        return runtime;
    }

    // Begins a frame on the slot, executes the graph on the slot's lists inside the
    // frame's timing and closes the last list, as the frame driver does.
    std::vector<gpu::CommandListHandle> record(RenderGraph& graph, std::uint32_t frameSlot = 0)
    {
        // The order matters: beginFrame() makes the slot's lists available again before the first
        // is taken, and the profiler opens the frame on that list before the graph records into
        // it. Because execute may split the recording, the frame's timing ends on the last list
        // returned, which is still open, and not on the one passed in. If a pass throws, the two
        // closing steps are skipped.
        beginFrame();
        GraphRuntime graphRuntime = runtime();
        graphRuntime.frameSlot = frameSlot;
        gpu::CommandListHandle first = frame->nextList(context->gpu());
        frame->profiler->beginFrame(first);
        std::vector<gpu::CommandListHandle> lists = graph.execute(std::move(first), graphRuntime);
        frame->profiler->endFrame(lists.back());
        lists.back()->close();
        return lists;
    }
    // Counts up first, so that the cache is pruned against the new frame's number. Setting
    // listsUsed back to 0 lets nextList() hand out the slot's lists from the start again, which is
    // sound because submit() has waited for the GPU.
    void beginFrame()
    {
        ++frameNumber;
        frame->listsUsed = 0;
        frame->transientImages->beginFrame();
        cache.prune(frameNumber);
    }
    // Executes the lists in the order given, which is their recording order. The raw pointers
    // borrow from the handles in the argument, so those must live until the call returns.
    void submit(const std::vector<gpu::CommandListHandle>& lists)
    {
        std::vector<gpu::ICommandList*> raw(lists.begin(), lists.end());
        context->gpu()->executeCommandLists(raw.data(), raw.size());
        // Waiting comes before the other two: garbage collection can then let go of what the
        // finished lists used, and the profiler reads timings the GPU has already written.
        context->gpu()->waitForIdle();
        context->gpu()->runGarbageCollection();
        frame->profiler->resolve();
    }
    // Reads the texture back as four floats per pixel, so i / 4 is the pixel's number in the
    // message. The empty check matters because the loop would otherwise pass without comparing
    // anything. A failed assertion leaves only this helper, and the calling test goes on.
    void expectEveryPixel(gpu::ITexture* texture, glm::vec4 color)
    {
        const std::vector<float> values = gpu::test::readHalfTexture(*context->gpu(), texture);
        ASSERT_FALSE(values.empty());
        for (std::size_t i = 0; i < values.size(); i += 4) {
            ASSERT_EQ(glm::vec4(values[i], values[i + 1], values[i + 2], values[i + 3]), color) << "pixel " << i / 4;
        }
    }

    std::unique_ptr<FrameResources> frame;
    FramebufferCache cache;
    std::uint64_t frameNumber = 0;
};

// Records a copy pass and a raster pass onto a list that logs names, so the exact order of the
// graph's own calls around the callbacks can be compared. The markers in the callbacks show where
// each one ran.
TEST_F(RenderGraphGpuTest, ClearsAndSampledTransitionsAreRecordedInsideThePassScopeBeforeItsCallback)
{
    ASSERT_TRUE(context->caps().timestamps);
    RenderGraph graph;
    const RGImage color = graph.createImage("Color", {Format::RGBA16_FLOAT, 4, 4});
    const RGImage depth = graph.createImage("Depth", {context->depthFormat(), 4, 4});
    const RGImage input = graph.createImage("Input", {Format::RGBA8_UNORM, 4, 4});
    graph.addPass(
        "Copy", [&](PassBuilder& pass) { pass.copyTo(color); },
        [](PassContext& context) { context.commandList->beginMarker("Copy callback"); });
    graph.addRasterPass(
        "Draw",
        [&](PassBuilder& pass) {
            pass.writeColor(color, LoadOp::Clear, kClearColor);
            pass.writeDepth(depth, LoadOp::Clear, 0.0f);
            pass.sample(input);
        },
        [](PassContext& context) { context.commandList->beginMarker("Draw callback"); });

    // These steps stand in for record(), which would take its first list from the device rather
    // than the logging one.
    beginFrame();
    GraphRuntime graphRuntime = runtime();
    const auto list = RecordingCommandList::make();
    frame->profiler->beginFrame(list.get());
    // The graph gets a handle of its own, while the local one keeps the list alive so that its log
    // can be read afterwards.
    const std::vector<gpu::CommandListHandle> lists = graph.execute(gpu::CommandListHandle(list.get()), graphRuntime);
    ASSERT_EQ(lists.size(), 1u);
    // Three timer queries begin but only two end, because the test leaves out the profiler's
    // endFrame. The single setTextureState is for the sampled input: the attachments and the copy
    // target cause no such call here. The depth clear's text comes from std::to_string, hence 1
    // for true and six decimals for 0.0f.
    const std::vector<std::string> expected{
        "beginTimerQuery", // the frame's
        "beginTimerQuery", "marker Copy callback", "endTimerQuery",
        "beginTimerQuery", "clearTextureFloat",    "clearDepthStencilTexture depth=1 value=0.000000 stencil=0",
        "setTextureState", "commitBarriers",       "marker Draw callback",
        "endTimerQuery",
    };
    EXPECT_EQ(list->calls, expected);
}

// Follows a colour through the GPU: one pass clears an image, the next samples it into a second
// image, and both are read back. The loop runs twice so that the sizes checked after it show
// reuse: without it the pool and the cache would hold more than two entries each.
TEST_F(RenderGraphGpuTest, AClearedImageSampledByALaterPassReadsBackAsTheClearColour)
{
    ShaderLibrary shaders(context->gpu(), ORVANE_TEST_SHADER_DIR);
    gpu::BindingLayoutDesc layoutDesc;
    layoutDesc.visibility = gpu::ShaderType::AllGraphics;
    layoutDesc.bindings = {gpu::BindingLayoutItem::Texture_SRV(0), gpu::BindingLayoutItem::Sampler(1),
                           gpu::BindingLayoutItem::PushConstants(0, 32)};
    const gpu::BindingLayoutHandle layout = context->gpu()->createBindingLayout(layoutDesc);
    const gpu::GraphicsPipelineHandle pipeline = context->gpu()->createGraphicsPipeline(
        gpu::test::pipelineDesc(shaders, "fullscreen.vert", "texture.frag", {layout}),
        gpu::FramebufferInfo().addColorFormat(Format::RGBA16_FLOAT));
    ASSERT_TRUE(pipeline);

    gpu::ITexture* cleared = nullptr;
    gpu::ITexture* drawn = nullptr;
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
        SCOPED_TRACE(frameIndex);
        RenderGraph graph;
        const RGImage source = graph.createImage("Source", {Format::RGBA16_FLOAT, 4, 4});
        const RGImage target = graph.createImage("Target", {Format::RGBA16_FLOAT, 4, 4});
        // The callback is empty on purpose: the colour that is read back can come only from the
        // clear the graph records for the load operation.
        graph.addRasterPass(
            "Clear", [&](PassBuilder& pass) { pass.writeColor(source, LoadOp::Clear, kClearColor); },
            [](PassContext&) {});
        graph.addRasterPass(
            "Sample",
            [&](PassBuilder& pass) {
                pass.sample(source);
                // With Load nothing is cleared, so the target gets the expected colour only if the
                // draw of three vertices covers all 16 pixels.
                pass.writeColor(target, LoadOp::Load, {});
            },
            [&](PassContext& context) {
                gpu::ICommandList* list = context.commandList;
                // The transition has to be in place when the callback starts, since the draw below
                // samples the image without asking for any state itself.
                EXPECT_EQ(list->getTextureSubresourceState(context.texture(source), 0, 0),
                          gpu::ResourceStates::ShaderResource);
                // The callback's parameter hides the fixture's member of the same name, so the
                // device and the sampler are reached through this. The slots 0 and 1 must agree
                // with the layout made above.
                const gpu::BindingSetHandle set = this->context->gpu()->createBindingSet(
                    gpu::BindingSetDesc()
                        .addItem(gpu::BindingSetItem::Texture_SRV(0, context.texture(source)))
                        .addItem(gpu::BindingSetItem::Sampler(1, this->context->linearClampSampler())),
                    layout);
                list->setGraphicsState(gpu::GraphicsState()
                                           .setPipeline(pipeline)
                                           .setFramebuffer(context.framebuffer)
                                           .setViewport(context.viewport())
                                           .addBindingSet(set));
                const gpu::test::PushBlock push;
                list->setPushConstants(&push, sizeof(push));
                list->draw(gpu::DrawArguments().setVertexCount(3));
            });
        submit(record(graph));
        cleared = graph.resources()[source.index].texture;
        drawn = graph.resources()[target.index].texture;
        expectEveryPixel(cleared, kClearColor);
        expectEveryPixel(drawn, kClearColor);
    }
    EXPECT_EQ(frame->transientImages->size(), 2u) << "the second frame reused the pool's images";
    EXPECT_EQ(cache.size(), 2u) << "and the cached framebuffers";
    // Two results for two passes: the timing of the whole frame is not among them. They belong to
    // the second frame, whose submit() resolved last.
    ASSERT_EQ(frame->profiler->results().size(), 2u);
    EXPECT_EQ(frame->profiler->results()[0].name, "Clear");
    EXPECT_EQ(frame->profiler->results()[1].name, "Sample");
}

// One pass draws into a pooled image and one into an imported image, over two frames. The first
// must get the same framebuffer back from the cache, the second a new one that the cache does not
// hold.
TEST_F(RenderGraphGpuTest, PassesWritingAnImportedImageGetAFramebufferOfTheirOwnEachFrame)
{
    const gpu::TextureHandle output = makeRenderTarget(4, Format::RGBA8_UNORM, "Output");
    // Holding both handles into the next frame is what gives the comparisons meaning: if the old
    // framebuffer were freed, a new one could be placed at the same address and look like the same
    // object.
    gpu::FramebufferHandle cachedBefore;
    gpu::FramebufferHandle ownBefore;
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
        SCOPED_TRACE(frameIndex);
        RenderGraph graph;
        const RGImage imported = graph.importImage("Output", {output});
        const RGImage scene = graph.createImage("Scene", {Format::RGBA16_FLOAT, 4, 4});
        gpu::FramebufferHandle cached;
        gpu::FramebufferHandle own;
        graph.addRasterPass(
            "Reads the output",
            [&](PassBuilder& pass) {
                pass.sample(imported);
                pass.writeColor(scene, LoadOp::Clear, kClearColor);
            },
            [&](PassContext& context) { cached = context.framebuffer; });
        graph.addRasterPass(
            "Writes the output", [&](PassBuilder& pass) { pass.writeColor(imported, LoadOp::Clear, {}); },
            [&](PassContext& context) { own = context.framebuffer; });
        submit(record(graph));
        ASSERT_TRUE(cached && own);
        EXPECT_EQ(cache.size(), 1u) << "only the pass drawing into pooled images is cached";
        if (frameIndex == 1) {
            EXPECT_EQ(cached, cachedBefore);
            EXPECT_NE(own, ownBefore);
        }
        cachedBefore = cached;
        ownBefore = own;
        // No format was passed with the import, so the graph must have taken it from the texture
        // itself.
        EXPECT_EQ(graph.resources()[imported.index].format, Format::RGBA8_UNORM);
    }
}

// Uses registration itself as the probe: in the fallback mode a texture registered inside a pass
// must be refused, and one registered after the frame must be taken. Two frame slots are run so
// that the descriptor table each one sees can be compared.
TEST_F(RenderGraphGpuTest, TheBindlessTableIsFlushedForTheFrameBetweenImageAcquisitionAndTheFirstPass)
{
    BindlessTable& bindless = context->bindless();
    // A 4 by 4 image of four bytes per texel is 64 bytes, given as a single mip level. The span
    // refers to the vector, so texels must outlive the createTexture calls.
    const std::vector<std::byte> texels(4 * 4 * 4, std::byte{200});
    const std::span<const std::byte> level(texels);
    const auto makeColorTexture = [&](const char* name) {
        return context->createTexture(std::span(&level, 1), 4, 4, Format::SRGBA8_UNORM, name);
    };
    const gpu::TextureHandle before = makeColorTexture("Before");
    const gpu::TextureHandle during = makeColorTexture("During");
    const gpu::TextureHandle after = makeColorTexture("After");
    // Each successful registration puts its index here, so that the end of the test can release
    // every one, including the several made for the same texture.
    std::vector<std::uint32_t> indices{bindless.registerTexture(before, Format::UNKNOWN)};

    const bool fallback = bindless.mode() == rhi::BindlessMode::Fallback;
    std::vector<gpu::IDescriptorTable*> tables;
    for (const std::uint32_t slot : {0u, 1u}) {
        SCOPED_TRACE(slot);
        RenderGraph graph;
        const RGImage scene = graph.createImage("Scene", {Format::RGBA16_FLOAT, 4, 4});
        graph.addPass(
            "Registers", [&](PassBuilder& pass) { pass.copyTo(scene); },
            [&](PassContext& context) {
                EXPECT_NE(context.texture(scene), nullptr) << "transient images come before the flush";
                tables.push_back(bindless.table());
                if (fallback) {
                    // The frame's table is written: a copied texture could not show in it.
                    try {
                        bindless.registerTexture(during, Format::UNKNOWN);
                        // Reached only if the registration above did not throw. Outside the
                        // fallback mode nothing is tried, because registering during recording is
                        // not what this test refuses there.
                        ADD_FAILURE() << "registered after the flush";
                    } catch (const rhi::VulkanError& error) {
                        EXPECT_EQ(error.result, VK_ERROR_UNKNOWN);
                    }
                }
            });
        submit(record(graph, slot));
        // Registration is open again once the frame's recording is over.
        indices.push_back(bindless.registerTexture(after, Format::UNKNOWN));
    }
    ASSERT_EQ(tables.size(), 2u);
    // Both sides are booleans: in the fallback mode the tables must differ, in the other mode both
    // slots must have seen the same one.
    EXPECT_EQ(tables[0] != tables[1], fallback) << "the fallback mode writes one table per frame slot";
    // A failed frame ends the registration block too.
    RenderGraph failing;
    // The exception leaves through record(), so nothing after execute runs and the frame is not
    // submitted. The registration that follows would throw if the block were still in force.
    failing.addPass(
        "Fails", [](PassBuilder&) {}, [](PassContext&) { throw std::runtime_error("pass failed"); });
    EXPECT_THROW(record(failing), std::runtime_error);
    indices.push_back(bindless.registerTexture(after, Format::UNKNOWN));
    for (const std::uint32_t index : indices) {
        bindless.releaseTexture(index);
    }
}

// Lets one worker range throw, then records the same frame again on the same slot without the
// failure. The slot must hand out its lists again, and the GPU must accept and run the second
// frame.
TEST_F(RenderGraphGpuTest, AFailedParallelFrameLeavesTheSlotReadyForTheNext)
{
    // The image handle is returned because it is meaningful only together with the graph it was
    // made in, and the caller needs its index to find the texture.
    const auto buildFrame = [&](RenderGraph& graph, bool failing) {
        const RGImage image = graph.createImage("Scene", {Format::RGBA16_FLOAT, 4, 4});
        graph.addRasterPass(
            "Clear", [&](PassBuilder& pass) { pass.writeColor(image, LoadOp::Clear, kClearColor); },
            [](PassContext&) {});
        graph.addPass(
            "Draws",
            [&](PassBuilder& pass) {
                pass.sample(image);
                pass.recordInParallel(true);
            },
            [failing](PassContext& context) {
                context.recordParallel(1000, 64, [failing](gpu::ICommandList* list, std::size_t begin, std::size_t) {
                    // 375 is where range 3 begins when 1000 items are split over eight lists of
                    // 125 each. With another number of lists no range might begin there, and the
                    // frame meant to fail would not throw.
                    if (failing && begin == 375) {
                        throw std::runtime_error("range 3");
                    }
                    list->beginMarker("range");
                    list->endMarker();
                });
            });
        return image;
    };

    {
        RenderGraph graph;
        buildFrame(graph, true);
        EXPECT_THROW(record(graph), std::runtime_error);
    }
    // Taken after the failed frame: with eight workers it has used the first list and eight more,
    // so 9, and made no continuation since the split failed. The good frame takes those 9 again
    // and adds its continuation, so 10.
    const std::uint64_t listsMade = frame->lists.size();
    RenderGraph graph;
    const RGImage image = buildFrame(graph, false);
    const std::vector<gpu::CommandListHandle> lists = record(graph);
    EXPECT_EQ(frame->lists.size(), listsMade + 1) << "the failed frame's lists again, and a continuation";
    submit(lists);
    expectEveryPixel(graph.resources()[image.index].texture, kClearColor);
}

// A pass that only reads depth gets it as a read-only attachment, so the same depth
// can be sampled in that pass and is never written by it.
TEST_F(RenderGraphGpuTest, APassReadingDepthHasAReadOnlyDepthAttachment)
{
    RenderGraph graph;
    const RGImage depth = graph.createImage("Depth", {context->depthFormat(), 4, 4});
    const RGImage color = graph.createImage("Color", {Format::RGBA16_FLOAT, 4, 4});
    // Filled in the order the passes run, so entry 0 is the writing pass and entry 1 the reading
    // one. Both framebuffers hold the same depth image, and only the read-only flag tells them
    // apart.
    std::vector<bool> readOnly;
    const auto depthOf = [&](PassContext& context) {
        readOnly.push_back(context.framebuffer->getDesc().depthAttachment.isReadOnly);
    };
    graph.addRasterPass(
        "Writes depth", [&](PassBuilder& pass) { pass.writeDepth(depth, LoadOp::Clear, 0.0f); }, depthOf);
    graph.addRasterPass(
        "Reads depth",
        [&](PassBuilder& pass) {
            pass.readDepth(depth);
            pass.writeColor(color, LoadOp::Clear, kClearColor);
        },
        depthOf);
    // Nothing is drawn, but submitting still puts the clears and the layouts of both passes before
    // the validation layers.
    submit(record(graph));
    EXPECT_EQ(readOnly, (std::vector<bool>{false, true}));
}

// Lists recorded in parallel start from the states the pass's sampled images need,
// exactly as the list the pass began on: a worker that skipped them would sample an
// image still in its previous (attachment) layout.
TEST_F(RenderGraphGpuTest, ParallelListsGetTheSampledImageTransitionsOfTheMainList)
{
    RenderGraph graph;
    const RGImage first = graph.createImage("First", {Format::RGBA8_UNORM, 4, 4});
    const RGImage second = graph.createImage("Second", {Format::RGBA16_FLOAT, 4, 4});
    graph.addPass(
        "Draws",
        [&](PassBuilder& pass) {
            pass.sample(first);
            pass.sample(second);
            pass.recordInParallel(true);
        },
        [](PassContext& context) {
            // Four items with a grain of 1 make four ranges of one item, each on a list of its
            // own.
            context.recordParallel(
                4, 1, [](gpu::ICommandList* list, std::size_t, std::size_t) { list->beginMarker("range"); });
        });
    beginFrame();
    GraphRuntime graphRuntime = runtime();
    // Without a profiler no timer queries reach the logs, which leaves just the transitions and
    // markers to compare.
    graphRuntime.profiler = nullptr;
    std::vector<gpu::RefCountPtr<RecordingCommandList>> made;
    // Replaces the factory that takes lists from the device. The vector keeps a reference to each
    // list, so the logs can be read after execute, and its order is the order in which the graph
    // asked for lists.
    graphRuntime.newCommandList = [&made] {
        made.push_back(RecordingCommandList::make());
        return gpu::CommandListHandle(made.back().get());
    };
    const auto main = RecordingCommandList::make();
    const std::vector<gpu::CommandListHandle> lists = graph.execute(gpu::CommandListHandle(main.get()), graphRuntime);
    ASSERT_EQ(made.size(), 5u) << "four workers and the continuation";
    EXPECT_EQ(lists.size(), 6u);
    // One state per sampled image and a single commit for both. The main list has no marker
    // because all four ranges went to workers, and it is closed since recording goes on in the
    // continuation.
    EXPECT_EQ(main->calls, (std::vector<std::string>{"setTextureState", "setTextureState", "commitBarriers", "close"}));
    // Only the first four are workers. The fifth list made is the continuation, which holds
    // nothing this test compares.
    for (std::size_t j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(made[j]->calls, (std::vector<std::string>{"setTextureState", "setTextureState", "commitBarriers",
                                                            "marker range", "close"}));
    }
}

// A graph kept across frames (as the frame driver keeps it) reuses what it derived for
// a frame of the same shape on the same pool. Any change of shape, and any record or
// cache entry dropped in between, must give every image a texture of its own format
// and size and every pass the framebuffer of its own attachments, on both pools.
TEST_F(RenderGraphGpuTest, AFrameUnlikeTheOneBeforeGetsTheImagesAndFramebuffersOfItsOwnShape)
{
    enum class Drop : std::uint8_t { Nothing, PoolRecords, CacheEntries };
    // The defaults describe the first frame, so an entry in the table below spells out its fields
    // only as far as the last one that differs.
    struct Shape {
        const char* change;
        Format litFormat = Format::RGBA16_FLOAT;
        std::uint32_t litWidth = 4;
        std::uint32_t litHeight = 4;
        bool postReadsDepth = false; // instead of sampling the scene
        const char* postName = "Post";
        bool extraPass = false;
        Drop drop = Drop::Nothing;
    };
    constexpr Format kHalf = Format::RGBA16_FLOAT;
    constexpr Format kByte = Format::RGBA8_UNORM;
    // Each differs from the one before in one respect only.
    const std::vector<Shape> shapes{
        {"the first"},
        {"an access", kHalf, 4, 4, true},
        {"a format", kByte, 4, 4, true},
        {"the access back", kByte, 4, 4},
        {"a width", kByte, 8, 4},
        {"a height", kByte, 8, 8},
        {"a name", kByte, 8, 8, false, "Renamed"},
        {"a pass more", kByte, 8, 8, false, "Renamed", true},
        {"back to the first"},
        {"the pools' records dropped", kHalf, 4, 4, false, "Post", false, Drop::PoolRecords},
        {"the cache's entries dropped", kHalf, 4, 4, false, "Post", false, Drop::CacheEntries},
    };
    // Two pools take turns, as the frame driver's two frame slots do.
    std::array<std::unique_ptr<TransientImagePool>, 2> pools;
    for (auto& pool : pools) {
        pool = std::make_unique<TransientImagePool>(context->gpu(), context->bindless());
    }
    // One graph serves all the shapes. A new graph per frame would have nothing derived from the
    // frame before and could not show a stale reuse.
    RenderGraph graph;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.change);
        // The graph is not told about either drop. It has to notice by itself that what it
        // remembers no longer matches the pools or the cache.
        if (shape.drop == Drop::PoolRecords) {
            for (auto& pool : pools) {
                pool->clear();
            }
        } else if (shape.drop == Drop::CacheEntries) {
            cache.clear();
        }
        // Three turns let one pool see the same shape twice, and the odd number makes the next
        // shape start on the other pool: frames 1, 2, 3 use pools 1, 0, 1, and frames 4, 5, 6 use
        // pools 0, 1, 0.
        for (int turn = 0; turn < 3; ++turn) {
            SCOPED_TRACE(turn);
            const RGImage scene = graph.createImage("Scene", {Format::RGBA16_FLOAT, 4, 4});
            const RGImage depth = graph.createImage("Depth", {context->depthFormat(), 4, 4});
            const RGImage lit = graph.createImage("Lit", {shape.litFormat, shape.litWidth, shape.litHeight});
            int passesRan = 0;
            // Checks a pass's framebuffer against its attachments, and its sampled image's state.
            const auto checked = [&](RGImage color, RGImage depthImage, RGImage sampled) {
                // The handles are captured by value because they are parameters of the outer
                // lambda and are gone once it returns. The counter is captured by reference and
                // lives until the end of the turn, after execute has run the callbacks.
                return [&, color, depthImage, sampled](PassContext& pass) {
                    ++passesRan;
                    const gpu::FramebufferDesc& desc = pass.framebuffer->getDesc();
                    ASSERT_EQ(desc.colorAttachments.size(), 1u);
                    EXPECT_EQ(desc.colorAttachments[0].texture, pass.texture(color));
                    // A pass that declared no depth must have none attached, so a framebuffer left
                    // from the shape that read depth would be caught here.
                    EXPECT_EQ(desc.depthAttachment.texture, depthImage.valid() ? pass.texture(depthImage) : nullptr);
                    EXPECT_EQ(pass.framebuffer->getFramebufferInfo().width, pass.texture(color)->getDesc().width);
                    EXPECT_EQ(pass.framebuffer->getFramebufferInfo().height, pass.texture(color)->getDesc().height);
                    if (sampled.valid()) {
                        EXPECT_EQ(pass.commandList->getTextureSubresourceState(pass.texture(sampled), 0, 0),
                                  gpu::ResourceStates::ShaderResource);
                    }
                };
            };
            graph.addRasterPass(
                "Scene",
                [&](PassBuilder& pass) {
                    pass.writeColor(scene, LoadOp::Clear, kClearColor);
                    pass.writeDepth(depth, LoadOp::Clear, 0.0f);
                },
                checked(scene, depth, {}));
            graph.addRasterPass(
                shape.postName,
                [&](PassBuilder& pass) {
                    // Either branch declares exactly one use before the colour write, so the two
                    // shapes have equal numbers of passes and uses and differ only in what the
                    // first use is.
                    if (shape.postReadsDepth) {
                        pass.readDepth(depth);
                    } else {
                        pass.sample(scene);
                    }
                    pass.writeColor(lit, LoadOp::Clear, kClearColor);
                },
                checked(lit, shape.postReadsDepth ? depth : RGImage{}, shape.postReadsDepth ? RGImage{} : scene));
            if (shape.extraPass) {
                graph.addRasterPass(
                    "Extra",
                    [&](PassBuilder& pass) {
                        pass.sample(lit);
                        // Writes the image that the pass before may have sampled, while sampling
                        // the one that pass wrote, so both images change their roles within the
                        // frame.
                        pass.writeColor(scene, LoadOp::Load, {});
                    },
                    checked(scene, {}, lit));
            }

            // No pruning here: a cache that dropped nothing keeps the plans of both pools.
            ++frameNumber;
            // Done by hand because beginFrame() would also prune the cache and begin a frame on
            // the fixture's own pool, which is not used here.
            frame->listsUsed = 0;
            TransientImagePool& pool = *pools[frameNumber % 2];
            pool.beginFrame();
            GraphRuntime graphRuntime = runtime();
            graphRuntime.transientPool = &pool;
            graphRuntime.profiler = nullptr;
            std::vector<gpu::CommandListHandle> lists = graph.execute(frame->nextList(context->gpu()), graphRuntime);
            lists.back()->close();
            // The expectations inside the callbacks count only if the callbacks ran, so their
            // number is checked as well.
            EXPECT_EQ(passesRan, shape.extraPass ? 3 : 2);
            EXPECT_EQ(graph.passes()[1].name, shape.postName);
            std::vector<const gpu::ITexture*> textures;
            for (const RenderGraph::Resource& image : graph.resources()) {
                ASSERT_TRUE(image.texture);
                const gpu::TextureDesc& desc = image.texture->getDesc();
                EXPECT_EQ(desc.format, image.format) << image.name;
                EXPECT_EQ(desc.width, image.width) << image.name;
                EXPECT_EQ(desc.height, image.height) << image.name;
                // No two images of a frame may share a texture, even when format and size agree,
                // as those of Scene and Lit do in the first shape.
                EXPECT_EQ(std::count(textures.begin(), textures.end(), image.texture), 0) << image.name;
                textures.push_back(image.texture);
            }
            // At least, not exactly: the pool may still hold records that earlier shapes left
            // behind.
            EXPECT_GE(pool.size(), graph.resources().size()) << "every image holds a record of this frame's pool";
            submit(lists);
            // Comes last because the checks above read the graph's resources. It empties the
            // frame's passes and images, so the next turn declares its own from the start.
            graph.reset();
        }
    }
}

} // namespace
} // namespace orvane::render::test
