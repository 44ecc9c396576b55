/*
 * Tests the render context against a real device: its samplers and formats, buffer and texture
 * uploads, the heaps that placed buffers share, pipeline creation, and how it fails without a
 * usable GPU. Most tests use the fixture's validated context, upload known bytes through it and
 * read them back or draw with them. Lifetime tests depend on one order: drop the handle, wait for
 * the GPU, collect garbage, and only then count objects or heap bytes. The device tests at the end
 * use no fixture, because there a context either is not needed or must fail to be made.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/MathUtils.h>
#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/PipelineDesc.h>
#include <orvane/frame/ShaderLibrary.h>
#include <orvane/gpu/Device.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/test/ScopedVariable.h>

#include "RenderContextTest.h"
#include "gpu/DrawTest.h"
#include "gpu/GpuDeviceTest.h"
#include "vulkan/VulkanTestSupport.h"

namespace orvane::render::test {
namespace {

using gpu::Format;
using gpu::ResourceStates;
using gpu::test::pattern;
using gpu::test::readBuffer;
using gpu::test::readTexture;

constexpr std::size_t kMiB = 1u << 20;

// With validation on, gpu() is a wrapper and vulkanGpu() the device behind it, so the pointers
// differ while both lead to the same native device. Without validation there is no wrapper and the
// two are equal.
TEST_F(RenderContextTest, ValidationPutsTheCheckingLayerInFrontOfTheDevice)
{
    EXPECT_NE(context->gpu(), context->vulkanGpu());
    EXPECT_EQ(&context->gpu()->getNativeDevice(), &context->device());

    // One context at a time: the process has one Vulkan-Hpp dispatcher.
    context.reset();
    RenderContextConfig plain = validatedConfig();
    plain.validation = false;
    RenderContext unchecked(plain);
    EXPECT_EQ(unchecked.gpu(), unchecked.vulkanGpu());
}

TEST_F(RenderContextTest, FormatsSamplersAndLayoutsFollowTheDevice)
{
    EXPECT_EQ(context->hdrFormat(), Format::RGBA16_FLOAT);
    EXPECT_EQ(context->depthFormat(), Format::D32) << "lavapipe attaches 32-bit float depth";

    const auto& samplers = context->samplers();
    // The last slot repeats the linear clamp sampler, as the same object and not merely an equal
    // one.
    EXPECT_EQ(samplers[3], samplers[0]);
    EXPECT_EQ(context->linearClampSampler(), samplers[0].get());
    EXPECT_EQ(context->shadowCompareSampler(), samplers[1].get());
    EXPECT_EQ(context->materialSampler(), samplers[2].get());
    const gpu::SamplerDesc& shadow = context->shadowCompareSampler()->getDesc();
    EXPECT_EQ(shadow.reductionType, gpu::SamplerReductionType::Comparison);
    EXPECT_EQ(shadow.addressU, gpu::SamplerAddressMode::Border);
    EXPECT_FALSE(shadow.mipFilter);
    const gpu::SamplerDesc& material = context->materialSampler()->getDesc();
    EXPECT_EQ(material.addressU, gpu::SamplerAddressMode::Wrap);
    // The device's limit, capped at 8: a limit of 16 gives 8, a limit of 4 gives 4, and a device
    // without anisotropic filtering gives 1.
    const float anisotropy = context->caps().anisotropy ? std::min(context->caps().maxAnisotropy, 8.0f) : 1.0f;
    EXPECT_EQ(material.maxAnisotropy, anisotropy);
    for (const gpu::SamplerHandle& sampler : samplers) {
        EXPECT_EQ(sampler->getDesc().borderColor, gpu::Color(1.0f));
    }
    // Untextured draws: the same list but for a material sampler that is not anisotropic.
    const auto& untextured = context->untexturedSamplers();
    for (std::uint32_t i = 0; i < samplers.size(); ++i) {
        if (i != RenderContext::kMaterialSampler) {
            EXPECT_EQ(untextured[i], samplers[i]) << i;
        }
    }
    const gpu::SamplerDesc& plain = untextured[RenderContext::kMaterialSampler]->getDesc();
    EXPECT_EQ(plain.maxAnisotropy, 1.0f);
    EXPECT_EQ(plain.addressU, gpu::SamplerAddressMode::Wrap);
    // The two material samplers may be one object only if they would be described alike, which is
    // so exactly when the anisotropy is 1.
    EXPECT_EQ(untextured[RenderContext::kMaterialSampler] == samplers[RenderContext::kMaterialSampler],
              anisotropy == 1.0f);

    ASSERT_NE(context->frameLayout(), nullptr);
    // The layout for pass images exists only where bindless falls back; in the other case it must
    // be null.
    const bool fallback = context->bindless().mode() == rhi::BindlessMode::Fallback;
    EXPECT_EQ(context->passImageLayout() != nullptr, fallback);
}

// Each case gives the size and the flags passed in and the resting state expected of the buffer. A
// buffer for both vertices and indices rests in the vertex state, so the vertex flag decides
// first.
TEST_F(RenderContextTest, BuffersTakeTheirSizeUsageAndStateFromWhatTheyHold)
{
    struct Case {
        const char* name;
        std::size_t bytes;
        bool vertex;
        bool index;
        ResourceStates state;
    };
    const Case cases[] = {
        {"Empty", 0, false, false, ResourceStates::ShaderResource},
        {"EmptyVertices", 0, true, false, ResourceStates::VertexBuffer},
        {"Vertices", 100, true, false, ResourceStates::VertexBuffer},
        {"Indices", 24, false, true, ResourceStates::IndexBuffer},
        {"Both", 64, true, true, ResourceStates::VertexBuffer},
        {"Storage", 300, false, false, ResourceStates::ShaderResource},
    };
    gpu::IDevice& gpu = *context->gpu();
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each buffer gets its own pattern, so reading back an earlier buffer's bytes would not
        // pass.
        const std::vector<std::byte> data = pattern(c.bytes, seed++);
        // Submitting no lists still takes a submission number, which makes it a counter. If this
        // call returns 10 and nothing is uploaded, the next returns 11, a difference of 1; an
        // upload in between takes 11 and makes the difference 2.
        const std::uint64_t before = gpu.executeCommandLists(nullptr, 0);
        gpu::BufferHandle buffer = context->createBuffer(data, c.vertex, c.index, c.name, false);
        const std::uint64_t after = gpu.executeCommandLists(nullptr, 0);
        EXPECT_EQ(after - before, c.bytes == 0 ? 1u : 2u) << "an upload is submitted exactly when there is data";

        const gpu::BufferDesc& desc = buffer->getDesc();
        // Vulkan has no buffers of size zero, so an empty one still gets 4 bytes.
        EXPECT_EQ(desc.byteSize, std::max<std::size_t>(c.bytes, 4));
        EXPECT_EQ(desc.debugName, c.name);
        EXPECT_EQ(desc.isVertexBuffer, c.vertex);
        EXPECT_EQ(desc.isIndexBuffer, c.index);
        // Raw views are for shader access, so only the buffers that are neither vertices nor
        // indices have them.
        EXPECT_EQ(desc.canHaveRawViews, !c.vertex && !c.index);
        EXPECT_EQ(desc.initialState, c.state);
        EXPECT_TRUE(desc.keepInitialState);
        EXPECT_FALSE(desc.isVirtual);
        if (!data.empty()) {
            EXPECT_EQ(readBuffer(gpu, buffer, data.size()), data);
        }
    }
}

// The handles stay alive to the end of the test on purpose: a released buffer would return its
// range, and a later one might then fit where the test expects a new heap.
TEST_F(RenderContextTest, PlacedBuffersShareHeapsUntilOneIsFullOrTheBufferIsTooLarge)
{
    gpu::IDevice& gpu = *context->gpu();
    ASSERT_EQ(context->heaps().size(), 1u) << "the mesh cache's primitives open the first heap";
    // The heap is not empty at the start, so the sizes below are measured from this value.
    const std::uint64_t primitives = context->heaps()[0].used();

    const std::vector<std::byte> first = pattern(100, 1);
    const std::vector<std::byte> second = pattern(100, 2);
    gpu::BufferHandle a = context->createBuffer(first, true, false, "A", true);
    gpu::BufferHandle b = context->createBuffer(second, true, false, "B", true);
    EXPECT_TRUE(a->getDesc().isVirtual && b->getDesc().isVirtual) << "both were placed";
    ASSERT_EQ(context->heaps().size(), 1u);
    EXPECT_EQ(context->heaps()[0].heap->getDesc().debugName, "MeshHeap");
    EXPECT_EQ(context->heaps()[0].heap->getDesc().capacity, RenderContext::kBufferHeapBytes);
    // The memory requirements are used and not the 100 bytes asked for, because the device may
    // round a buffer up.
    const std::uint64_t bothSizes = gpu.getBufferMemoryRequirements(a).size + gpu.getBufferMemoryRequirements(b).size;
    EXPECT_EQ(context->heaps()[0].used(), primitives + bothSizes);
    EXPECT_EQ(readBuffer(gpu, a, first.size()), first);
    EXPECT_EQ(readBuffer(gpu, b, second.size()), second);

    // One byte over the capacity, the smallest size that no heap can hold.
    const std::vector<std::byte> overAHeap(RenderContext::kBufferHeapBytes + 1);
    gpu::BufferHandle huge = context->createBuffer(overAHeap, false, false, "Huge", true);
    EXPECT_FALSE(huge->getDesc().isVirtual) << "larger than a heap: its own memory";
    EXPECT_EQ(context->heaps().size(), 1u);

    const std::vector<std::byte> large(40 * kMiB, std::byte{7});
    gpu::BufferHandle c = context->createBuffer(large, false, false, "C", true);
    ASSERT_EQ(context->heaps().size(), 1u) << "40 MiB still fit behind the small buffers";
    // Two buffers of 40 MiB need 80 MiB, more than one heap has, so this one cannot go behind the
    // first.
    gpu::BufferHandle d = context->createBuffer(large, false, false, "D", true);
    ASSERT_EQ(context->heaps().size(), 2u) << "the next 40 MiB open a second heap";
    EXPECT_EQ(context->heaps()[1].heap->getDesc().debugName, "MeshHeap");
    EXPECT_EQ(context->heaps()[1].used(), gpu.getBufferMemoryRequirements(d).size);
    EXPECT_TRUE(c->getDesc().isVirtual && d->getDesc().isVirtual);
}

// Models a scene that is reloaded: if ranges were not given back, the second round would already
// need another heap.
TEST_F(RenderContextTest, ADestroyedPlacedBufferGivesItsRangeBackForTheNextOne)
{
    gpu::IDevice& gpu = *context->gpu();
    const std::uint64_t primitives = context->heaps().at(0).used();
    const std::vector<std::byte> large(40 * kMiB, std::byte{3});
    for (int round = 0; round < 5; ++round) {
        gpu::BufferHandle buffer = context->createBuffer(large, false, false, "Reloaded", true);
        ASSERT_TRUE(buffer->getDesc().isVirtual);
        EXPECT_EQ(context->heaps()[0].used(), primitives + gpu.getBufferMemoryRequirements(buffer).size);
        // Drops the test's reference only. The range is still in use here, so the heap is not
        // checked until the GPU has finished and the garbage is collected.
        buffer.reset();
        // The upload still holds the buffer until its submission has completed.
        gpu.waitForIdle();
        gpu.runGarbageCollection();
        EXPECT_EQ(context->heaps()[0].used(), primitives) << "round " << round;
    }
    EXPECT_EQ(context->heaps().size(), 1u) << "five 40 MiB buffers one after the other fit one heap";

    // A buffer still alive keeps its range; what follows goes behind it.
    gpu::BufferHandle kept = context->createBuffer(pattern(100, 1), true, false, "Kept", true);
    gpu::BufferHandle next = context->createBuffer(pattern(100, 2), true, false, "Next", true);
    // Both are read after both were written. The patterns differ, so overlapping ranges would
    // spoil the first one.
    EXPECT_EQ(readBuffer(gpu, kept, 100), pattern(100, 1));
    EXPECT_EQ(readBuffer(gpu, next, 100), pattern(100, 2));
}

// Texel (x, y) of level `level`: the level in red, the row in green, the column in blue.
std::vector<std::byte> levelTexels(std::uint32_t width, std::uint32_t height, std::uint32_t level)
{
    std::vector<std::byte> texels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Texel (5, 2) of level 1 becomes 100, 2, 5, 255. Red holds for levels 0 to 2, as
            // level 3 would give 300 and no longer fit a byte; columns fit up to a width of 256.
            texels.insert(texels.end(), {std::byte(100 * level), std::byte(y), std::byte(x), std::byte{255}});
        }
    }
    return texels;
}

// Draws the texture over a target of `width` x `height` through the tests'
// texture.frag with the context's linear clamp sampler, and reads the target back.
std::vector<std::byte> drawTexture(RenderContext& context, ShaderLibrary& shaders, gpu::ITexture* texture,
                                   std::uint32_t width, std::uint32_t height)
{
    gpu::IDevice& gpu = *context.gpu();
    gpu::BindingLayoutDesc layoutDesc;
    layoutDesc.visibility = gpu::ShaderType::AllGraphics;
    // The slots and the push constant size here must agree with the items of the binding set
    // below, which is created against this layout.
    layoutDesc.bindings = {gpu::BindingLayoutItem::Texture_SRV(0), gpu::BindingLayoutItem::Sampler(1),
                           gpu::BindingLayoutItem::PushConstants(0, 32)};
    gpu::BindingLayoutHandle layout = gpu.createBindingLayout(layoutDesc);
    gpu::BindingSetDesc setDesc;
    setDesc.addItem(gpu::BindingSetItem::Texture_SRV(0, texture));
    setDesc.addItem(gpu::BindingSetItem::Sampler(1, context.linearClampSampler()));
    setDesc.addItem(gpu::BindingSetItem::PushConstants(0, 32));
    gpu::BindingSetHandle set = gpu.createBindingSet(setDesc, layout);

    gpu::TextureDesc targetDesc;
    targetDesc.width = width;
    targetDesc.height = height;
    targetDesc.format = Format::RGBA8_UNORM;
    targetDesc.debugName = "Target";
    targetDesc.isRenderTarget = true;
    targetDesc.initialState = ResourceStates::RenderTarget;
    targetDesc.keepInitialState = true;
    gpu::TextureHandle target = gpu.createTexture(targetDesc);
    gpu::FramebufferHandle framebuffer = gpu.createFramebuffer(gpu::FramebufferDesc().addColorAttachment(target));

    gpu::GraphicsPipelineHandle pipeline =
        gpu.createGraphicsPipeline(gpu::test::pipelineDesc(shaders, "fullscreen.vert", "texture.frag", {layout}),
                                   framebuffer->getFramebufferInfo());
    EXPECT_TRUE(set && pipeline);
    // An empty result fails the caller's size check, which stops the test before it compares any
    // texels.
    if (!set || !pipeline) {
        return {};
    }

    gpu::CommandListHandle list = gpu.createCommandList();
    list->open();
    // The state comes before the push constants and the draw, since it sets the pipeline whose
    // layout the constants belong to.
    list->setGraphicsState(gpu::GraphicsState().setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(set));
    const gpu::test::PushBlock push;
    list->setPushConstants(&push, sizeof(push));
    // Three vertices and no vertex buffer: one triangle that covers the whole target.
    list->draw(gpu::DrawArguments().setVertexCount(3));
    list->close();
    gpu.executeCommandList(list);
    return readTexture(gpu, target);
}

TEST_F(RenderContextTest, TextureLevelsUploadWithTheirOwnRowsAndSampleInADraw)
{
    // The sides differ and halve evenly, giving levels of 256x64, 128x32 and 64x16. Swapped sides
    // or a row length taken from the wrong level would therefore move texels, and their row and
    // column values would show it.
    constexpr std::uint32_t kWidth = 256;
    constexpr std::uint32_t kHeight = 64;
    std::vector<std::vector<std::byte>> levels;
    for (std::uint32_t level = 0; level < 3; ++level) {
        levels.push_back(levelTexels(kWidth >> level, kHeight >> level, level));
    }
    // These spans only point into the levels, so the levels must not be changed or destroyed while
    // the spans are in use.
    const std::vector<std::span<const std::byte>> mips(levels.begin(), levels.end());
    gpu::TextureHandle texture = context->createTexture(mips, kWidth, kHeight, Format::RGBA8_UNORM, "Levels");
    const gpu::TextureDesc& desc = texture->getDesc();
    EXPECT_EQ(desc.mipLevels, 3u);
    EXPECT_EQ(desc.initialState, ResourceStates::ShaderResource);
    EXPECT_TRUE(desc.keepInitialState);

    // A second library over the tests' own shader folder, since the context's library looks in the
    // engine's folder.
    ShaderLibrary testShaders(context->gpu(), ORVANE_TEST_SHADER_DIR);
    for (std::uint32_t level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(readTexture(*context->gpu(), texture, level), levels[level]);
        // A target of the level's size samples exactly that level, texel centre by
        // texel centre.
        const std::vector<std::byte> drawn =
            drawTexture(*context, testShaders, texture, kWidth >> level, kHeight >> level);
        ASSERT_EQ(drawn.size(), levels[level].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // A difference of 1 is allowed, as the values pass through floating point in sampling
            // and are rounded on output; anything larger counts.
            differing += std::abs(int(drawn[i]) - int(levels[level][i])) > 1 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << "channels that differ from the level's texels";
    }
}

// Both faults must be found from the sizes alone, by an exception and not by reading past the end
// of a level.
TEST_F(RenderContextTest, ATextureWithoutLevelsOrWithAShortLevelIsRefused)
{
    const std::vector<std::byte> full(16 * 16 * 4);
    // One byte short: level 1 of a 16x16 image is 8x8 and needs 256 bytes, and this has 255. Level
    // 0 is complete, so the check has to go beyond the first level.
    const std::vector<std::byte> shortLevel(8 * 8 * 4 - 1);
    const std::vector<std::span<const std::byte>> cases[] = {{}, {full, shortLevel}};
    for (const auto& mips : cases) {
        SCOPED_TRACE(mips.size());
        EXPECT_THROW(context->createTexture(mips, 16, 16, Format::RGBA8_UNORM, "Bad"), std::invalid_argument);
    }
}

// Asks the device behind the checking layer, so the count is that of the Vulkan objects
// themselves.
TEST_F(RenderContextTest, UploadsKeepWhatTheyWriteAliveUntilTheyHaveCompleted)
{
    gpu::IDevice& gpu = *context->vulkanGpu();
    const std::size_t idle = gpu.liveObjectCount();
    const std::vector<std::byte> texels(512 * 512 * 4, std::byte{9});
    const std::vector<std::span<const std::byte>> mips{texels};
    // The returned handle is dropped at once, here and on the next line, so from then on only the
    // pending upload can keep the two resources alive.
    context->createBuffer(std::vector<std::byte>(8 * kMiB, std::byte{3}), false, false, "Dropped", false);
    context->createTexture(mips, 512, 512, Format::RGBA8_UNORM, "DroppedTexture");
    // At least two and not exactly two, because an upload may hold objects of its own besides what
    // it writes.
    EXPECT_GE(gpu.liveObjectCount(), idle + 2) << "the upload holds the buffer and the texture";

    // The wait has to come first: collection releases only what belongs to finished submissions.
    gpu.waitForIdle();
    gpu.runGarbageCollection();
    EXPECT_EQ(gpu.liveObjectCount(), idle) << "and lets them go once it has completed";
}

// The body has no checks of its own; the result comes from TearDown. The uploads are large and
// nothing waits for them, so they may well be running still when the context goes. Adding a wait
// here would take away what is tested.
TEST_F(RenderContextTest, DestroyingTheContextRightAfterAnUploadIsClean)
{
    const std::vector<std::byte> texels(1024 * 1024 * 4, std::byte{5});
    const std::vector<std::span<const std::byte>> mips{texels};
    context->createBuffer(std::vector<std::byte>(16 * kMiB, std::byte{1}), true, false, "InFlight", true);
    context->createTexture(mips, 1024, 1024, Format::RGBA8_UNORM, "InFlightTexture");
    // TearDown destroys the context at once: the layer must report neither an object
    // destroyed while in use nor one left alive.
}

// The fixed pipelines for the context's formats and the output pipelines for one
// output format.
std::vector<PipelineDesc> everyPipeline(const RenderContext& context)
{
    std::vector<PipelineDesc> descs;
    for (const PipelineDesc& desc : scenePipelines({context.hdrFormat(), Format::R8_UNORM, context.depthFormat()})) {
        descs.push_back(desc);
    }
    const OutputPipelines output = outputPipelines();
    // Taken by copy, because the output pipelines get their colour format here: it depends on the
    // output and is not part of the table.
    for (PipelineDesc desc : {output.tonemap, output.fxaa, output.overlay, output.screen2D}) {
        desc.colorFormats = {Format::SBGRA8_UNORM};
        descs.push_back(desc);
    }
    return descs;
}

// Every pipeline must be made without an error. Then two descriptions are broken in different
// ways, one that fails before the device is asked and one that the device refuses, and each must
// end in an exception that says what was wrong.
TEST_F(RenderContextTest, MakesEveryPipelineOfTheTableAndNamesTheOneItCannotMake)
{
    for (const PipelineDesc& desc : everyPipeline(*context)) {
        SCOPED_TRACE(desc.name);
        EXPECT_TRUE(context->createPipeline(desc));
    }

    // Starts from a description that is otherwise complete and replaces one shader name, so the
    // missing file is what creation stops at.
    PipelineDesc missing = scenePipelines({})[std::size_t(ScenePipeline::Sky)];
    missing.fragmentShader = "missing.frag";
    try {
        context->createPipeline(missing);
        ADD_FAILURE() << "no exception for a missing shader";
    } catch (const rhi::VulkanError& e) {
        // The message gives the full path that was tried, with .spv added to the shader's name.
        EXPECT_EQ(std::string(e.what()),
                  "shader not found: " + (context->shaders().folder() / "missing.frag.spv").string());
    }

    PipelineDesc refused = scenePipelines({})[std::size_t(ScenePipeline::Sky)];
    refused.colorFormats.assign(9, Format::RGBA16_FLOAT); // one more colour attachment than the layer has
    try {
        context->createPipeline(refused);
        ADD_FAILURE() << "no exception for a pipeline the device refuses";
    } catch (const rhi::VulkanError& e) {
        EXPECT_STREQ(e.what(), "could not create pipeline Sky");
        EXPECT_EQ(e.result, VK_ERROR_INITIALIZATION_FAILED);
    }
    // Taking the errors is also needed for the test to pass: TearDown turns any that are left into
    // failures.
    EXPECT_FALSE(takeLayerErrors().empty()) << "the layer said why it refused";
}

// Only fixed parts of the text are compared, since the driver's version and the rest of the report
// change from machine to machine. The indentation and the line end belong to the format that is
// tested.
TEST(RenderContextDevices, TheReportListsLavapipeWithItsStatusWithoutAContext)
{
    const std::string report = RenderContext::describeDevices(false);
    EXPECT_TRUE(report.starts_with("Vulkan loader: 1.")) << report;
    EXPECT_NE(report.find("llvmpipe"), std::string::npos) << report;
    EXPECT_NE(report.find("    type: CPU (software)  driver: "), std::string::npos) << report;
    EXPECT_NE(report.find("    status: SUITABLE\n"), std::string::npos) << report;
}

// Points the Vulkan loader at a driver file that does not exist, so the failure comes before there
// is any device. Both the context and the device report must throw the same type, which callers
// can tell apart from other errors.
TEST(RenderContextDevices, WithoutAVulkanDriverTheContextThrowsUnsupportedHardwareAndLeavesNothing)
{
    const orvane::test::ScopedVariable drivers("VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json");
    // Has to be unset as well: newer loaders prefer this variable, and a value from outside would
    // bring a real driver back.
    const orvane::test::ScopedVariable newerDrivers("VK_DRIVER_FILES", std::nullopt);
    // Set up before the first attempt, so that it collects the loader's errors, which are expected
    // here, and they can be checked one by one below.
    const rhi::test::ExpectedValidationErrors loaderErrors;
    orvane::test::LogCapture log;
    EXPECT_THROW(RenderContext context(validatedConfig()), rhi::UnsupportedHardwareError);
    EXPECT_THROW(RenderContext::describeDevices(false), rhi::UnsupportedHardwareError);
    // The loader says it found no driver; nothing else (a leaked object, a failure
    // on the way out) may be reported.
    for (const std::string& message : loaderErrors.messages()) {
        EXPECT_TRUE(message.find("JSON file") != std::string::npos || message.find("no drivers") != std::string::npos)
            << message;
    }
    EXPECT_TRUE(log.texts(LogLevel::Error, "NVRHI").empty());
    EXPECT_TRUE(log.texts(LogLevel::Error, "Renderer").empty());
}

// Here the driver works and only the choice of GPU fails, so the context's constructor throws part
// of the way through. Its destructor does not run in that case, and what was already made has to
// be released by the members themselves.
TEST(RenderContextDevices, AGpuThatDoesNotExistIsRefusedAndTheInstanceGoesWithIt)
{
    RenderContextConfig config = validatedConfig();
    // An index far beyond the GPUs a machine has, so no device can match it.
    config.device.index = 99;
    orvane::test::LogCapture log;
    EXPECT_THROW(RenderContext context(config), rhi::UnsupportedHardwareError);
    // The validation layer reports an instance destroyed with its messenger or
    // anything else alive as an error, which fails the test.
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

} // namespace
} // namespace orvane::render::test
