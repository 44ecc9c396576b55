#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/BindlessTable.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "../gpu/DrawTest.h"
#include "BindlessSlots.h"

namespace orvane::render {
namespace {

// A GPU that claims every descriptor-indexing feature (none here has them) and one
// like lavapipe; the table's index logic runs the same against both.
rhi::GpuCapabilities capsClaiming(bool descriptorIndexing)
{
    rhi::GpuCapabilities caps;
    rhi::GpuFeatureSupport& f = caps.features;
    f.descriptorIndexing = f.runtimeDescriptorArray = f.descriptorBindingPartiallyBound
        = f.descriptorBindingSampledImageUpdateAfterBind = f.descriptorBindingUpdateUnusedWhilePending
        = f.shaderSampledImageArrayNonUniformIndexing = descriptorIndexing;
    caps.descriptorLimits = {128, 128, 768, 32, 96, 1u << 20, 1u << 20, 1u << 20, 1u << 20};
    caps.bindlessMode = rhi::bindlessSupport(caps.features, caps.descriptorLimits).mode;
    return caps;
}

TEST(BindlessSlotsTest, IndicesAreHandedOutInOrderThenLastReleasedFirstUpToTheCapacity)
{
    for (const bool full : {true, false}) {
        const rhi::GpuCapabilities caps = capsClaiming(full);
        SCOPED_TRACE(rhi::toString(caps.bindlessMode));
        ASSERT_EQ(caps.bindlessMode, full ? rhi::BindlessMode::Full : rhi::BindlessMode::Fallback);
        const std::uint32_t capacity = bindlessCapacity(caps);
        EXPECT_EQ(capacity, full ? kBindlessCapacity : rhi::kFallbackBindlessCapacity);

        BindlessSlots slots(capacity);
        EXPECT_EQ(slots.acquire(), 0u);
        EXPECT_EQ(slots.acquire(), 1u);
        EXPECT_EQ(slots.acquire(), 2u);
        while (slots.acquire() < 9) { }
        EXPECT_TRUE(slots.release(5));
        EXPECT_TRUE(slots.release(9));
        EXPECT_EQ(slots.acquire(), 9u);
        EXPECT_EQ(slots.acquire(), 5u);

        // Invalid, unknown and already released indices change nothing.
        EXPECT_FALSE(slots.release(kInvalidBindlessIndex));
        EXPECT_FALSE(slots.release(capacity - 1));
        EXPECT_TRUE(slots.release(3));
        EXPECT_FALSE(slots.release(3));
        EXPECT_EQ(slots.acquire(), 3u);

        for (std::uint32_t i = 10; i < capacity; ++i) {
            ASSERT_EQ(slots.acquire(), i);
        }
        try {
            slots.acquire();
            FAIL() << "a full table handed out an index";
        } catch (const rhi::VulkanError& e) {
            EXPECT_STREQ(e.what(), "bindless texture table is full");
            EXPECT_EQ(e.result, VK_ERROR_OUT_OF_POOL_MEMORY);
        }
        EXPECT_TRUE(slots.release(capacity - 1));
        EXPECT_EQ(slots.acquire(), capacity - 1);
    }
}

using Rgba8 = std::array<std::uint8_t, 4>;

// Sampling through the table on lavapipe, which runs the fallback mode: a 4x1 target
// whose column x shows the entry in push constant word x.
class BindlessTableTest : public gpu::test::DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(gpu);
        table = std::make_unique<BindlessTable>(gpu.get());
        gpu::BindingLayoutDesc desc;
        desc.visibility = gpu::ShaderType::AllGraphics;
        desc.bindings = {gpu::BindingLayoutItem::Sampler(5).setSize(4), gpu::BindingLayoutItem::PushConstants(0, 32)};
        samplerLayout = gpu->createBindingLayout(desc);
        nearest = gpu->createSampler(gpu::SamplerDesc().setAllFilters(false));
        gpu::BindingSetDesc setDesc;
        for (std::uint32_t i = 0; i < 4; ++i) {
            setDesc.addItem(gpu::BindingSetItem::Sampler(5, nearest).setArrayElement(i));
        }
        samplers = gpu->createBindingSet(setDesc, samplerLayout);
        gpu::FramebufferInfo info = gpu::FramebufferInfo().addColorFormat(gpu::Format::RGBA8_UNORM);
        pipeline = makePipeline("fullscreen.vert", "bindless.frag", {samplerLayout, table->layout()}, info);
        ASSERT_TRUE(samplers && pipeline);
    }
    void TearDown() override
    {
        pipeline.reset();
        samplers.reset();
        nearest.reset();
        samplerLayout.reset();
        table.reset();
        DrawTest::TearDown();
    }

    // A 1x1 texture of one colour, cleared on the GPU.
    gpu::TextureHandle solid(const Rgba8& color)
    {
        gpu::TextureDesc desc;
        desc.format = gpu::Format::RGBA8_UNORM;
        desc.debugName = "Solid";
        desc.initialState = gpu::ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        gpu::TextureHandle texture = gpu->createTexture(desc);
        gpu::CommandListHandle list = openList();
        list->clearTextureFloat(texture, gpu::AllSubresources,
            gpu::Color(color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f));
        list->close();
        gpu->executeCommandList(list);
        return texture;
    }

    // Records and submits one frame on `slot` that draws entries `indices` into
    // `target`; does not wait for it.
    void drawFrame(std::uint32_t slot, gpu::ITexture* target, const std::array<std::uint32_t, 4>& indices)
    {
        table->flush(slot);
        gpu::FramebufferHandle framebuffer = gpu->createFramebuffer(gpu::FramebufferDesc().addColorAttachment(target));
        gpu::CommandListHandle list = openList();
        list->setGraphicsState(gpu::GraphicsState()
                .setPipeline(pipeline)
                .setFramebuffer(framebuffer)
                .addBindingSet(samplers)
                .addBindingSet(table->table()));
        const std::array<std::uint32_t, 8> push{indices[0], indices[1], indices[2], indices[3]};
        list->setPushConstants(push.data(), sizeof(push));
        list->draw(gpu::DrawArguments().setVertexCount(3));
        list->close();
        gpu->executeCommandList(list);
        table->endFrame();
    }

    std::vector<Rgba8> pixels(gpu::ITexture* target)
    {
        const std::vector<std::byte> bytes = readTexture(target);
        std::vector<Rgba8> result(bytes.size() / 4);
        std::memcpy(result.data(), bytes.data(), bytes.size());
        return result;
    }

    std::unique_ptr<BindlessTable> table;
    gpu::BindingLayoutHandle samplerLayout;
    gpu::SamplerHandle nearest;
    gpu::BindingSetHandle samplers;
    gpu::GraphicsPipelineHandle pipeline;
};

TEST_F(BindlessTableTest, EntriesAcrossTheFallbackTableShowTheirTexturesAndEmptyOnesShowNothing)
{
    EXPECT_EQ(table->mode(), rhi::BindlessMode::Fallback);
    EXPECT_EQ(table->capacity(), rhi::kFallbackBindlessCapacity);
    ASSERT_EQ(table->layout()->getBindlessDesc()->maxCapacity, rhi::kFallbackBindlessCapacity);

    const auto colorOf = [](std::uint32_t i) {
        return Rgba8{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 2), 255};
    };
    const std::uint32_t middle = table->capacity() / 2;
    const std::uint32_t last = table->capacity() - 1;
    std::vector<gpu::TextureHandle> textures;
    for (std::uint32_t i = 0; i < table->capacity(); ++i) {
        textures.push_back(solid(colorOf(i)));
        ASSERT_EQ(table->registerTexture(textures.back(), gpu::Format::UNKNOWN), i);
    }
    for (std::uint32_t i = 1; i + 1 < table->capacity(); ++i) {
        if (i != middle) {
            table->releaseTexture(i);
        }
    }
    gpu::TextureHandle target = makeTarget(4, 1, gpu::Format::RGBA8_UNORM);
    drawFrame(0, target, {0, middle, last, 5});
    gpu->waitForIdle();
    EXPECT_EQ(pixels(target), (std::vector<Rgba8>{colorOf(0), colorOf(middle), colorOf(last), Rgba8{0, 0, 0, 0}}));
}

TEST_F(BindlessTableTest, AnEntryRewrittenWhileTheOtherSlotsFrameRunsDoesNotChangeThatFrame)
{
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 green{0, 255, 0, 255};
    std::vector<gpu::TextureHandle> textures;
    for (int i = 0; i < 8; ++i) {
        textures.push_back(solid(red));
        table->registerTexture(textures.back(), gpu::Format::UNKNOWN);
    }
    gpu::TextureHandle first = makeTarget(4, 1, gpu::Format::RGBA8_UNORM, "FirstFrame");
    gpu::TextureHandle second = makeTarget(4, 1, gpu::Format::RGBA8_UNORM, "SecondFrame");

    drawFrame(0, first, {7, 7, 7, 7});
    // Frame 0 may still run: entry 7 now shows green, from the next flush on.
    table->releaseTexture(7);
    ASSERT_EQ(table->registerTexture(solid(green), gpu::Format::UNKNOWN), 7u);
    drawFrame(1, second, {7, 7, 7, 7});
    gpu->waitForIdle();

    EXPECT_EQ(pixels(first), std::vector<Rgba8>(4, red));
    EXPECT_EQ(pixels(second), std::vector<Rgba8>(4, green));
}

TEST_F(BindlessTableTest, RegisteringBetweenTheFlushAndTheEndOfTheFrameIsAnError)
{
    gpu::TextureHandle texture = solid({1, 2, 3, 4});
    table->flush(0);
    try {
        table->registerTexture(texture, gpu::Format::UNKNOWN);
        FAIL() << "no exception";
    } catch (const rhi::VulkanError& e) {
        EXPECT_EQ(e.result, VK_ERROR_UNKNOWN);
    }
    table->endFrame();
    EXPECT_EQ(table->registerTexture(texture, gpu::Format::UNKNOWN), 0u) << "the refused registration took no index";
    table->releaseTexture(kInvalidBindlessIndex);
}

} // namespace
} // namespace orvane::render
