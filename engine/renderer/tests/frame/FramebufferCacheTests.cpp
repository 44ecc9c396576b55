#include <cstdint>

#include <gtest/gtest.h>

#include <orvane/frame/FramebufferCache.h>
#include <orvane/gpu/Device.h>

#include "../RenderContextTest.h"

namespace orvane::render::test {
namespace {

using gpu::Format;

using FramebufferCacheTest = RenderContextTest;

TEST_F(FramebufferCacheTest, AttachmentsAndTheReadOnlyDepthFlagPickTheFramebuffer)
{
    gpu::IDevice* device = context->gpu();
    const gpu::TextureHandle color = makeRenderTarget(8, Format::RGBA16_FLOAT, "Color");
    const gpu::TextureHandle otherColor = makeRenderTarget(8, Format::RGBA16_FLOAT, "OtherColor");
    const gpu::TextureHandle depth = makeRenderTarget(8, context->depthFormat(), "Depth");
    const auto desc = [&](gpu::ITexture* target, bool readOnly) {
        gpu::FramebufferDesc result;
        result.addColorAttachment(target);
        result.setDepthAttachment(gpu::FramebufferAttachment().setTexture(depth).setReadOnly(readOnly));
        return result;
    };

    FramebufferCache cache;
    gpu::IFramebuffer* writable = cache.get(device, desc(color, false), 1);
    ASSERT_NE(writable, nullptr);
    EXPECT_EQ(cache.get(device, desc(color, false), 2), writable);
    gpu::IFramebuffer* readOnly = cache.get(device, desc(color, true), 2);
    EXPECT_NE(readOnly, writable);
    EXPECT_TRUE(readOnly->getDesc().depthAttachment.isReadOnly);
    EXPECT_NE(cache.get(device, desc(otherColor, false), 2), writable);
    EXPECT_NE(cache.get(device, gpu::FramebufferDesc().addColorAttachment(color), 2), writable) << "no depth";
    EXPECT_EQ(cache.size(), 4u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FramebufferCacheTest, AnEntryLivesEightFramesAfterItsLastUse)
{
    gpu::IDevice* device = context->gpu();
    const gpu::TextureHandle color = makeRenderTarget(8, Format::RGBA8_UNORM, "Color");
    const gpu::FramebufferDesc desc = gpu::FramebufferDesc().addColorAttachment(color);

    FramebufferCache cache;
    cache.get(device, desc, 3);
    cache.get(device, desc, 10); // the last use counts
    cache.prune(18);
    EXPECT_EQ(cache.size(), 1u);
    cache.prune(19);
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace orvane::render::test
