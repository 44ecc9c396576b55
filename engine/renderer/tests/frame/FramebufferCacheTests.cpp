/*
 * Checks when a framebuffer is found again, made anew or dropped. A lookup names its attachments
 * and the current frame number; a hit renews the entry's last use, and pruning drops entries by
 * that age. Hints are kept by the caller as a shortcut to earlier results, so they must stop
 * counting once their cache drops an entry or when they are passed to another cache.
 */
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
    // The depth texture is the same in each description, so a difference comes from the colour
    // target or the read-only flag alone.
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
    // Five lookups with one hit: writable depth, read-only depth, the other colour target, and
    // colour without depth.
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
    // Last used in frame 10, the entry is 8 frames old at 18 and stays; at 19 it is 9 frames old
    // and goes. Counted from its first use in frame 3 it would already be gone at 18.
    cache.prune(18);
    EXPECT_EQ(cache.size(), 1u);
    cache.prune(19);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FramebufferCacheTest, HintsHoldOnlyWhileTheirCacheHasDroppedNothing)
{
    gpu::IDevice* device = context->gpu();
    const gpu::TextureHandle first = makeRenderTarget(8, Format::RGBA8_UNORM, "First");
    const gpu::TextureHandle second = makeRenderTarget(8, Format::RGBA8_UNORM, "Second");
    const auto keyOf = [](gpu::ITexture* texture) {
        FramebufferKey key;
        key.addColor(texture);
        return key;
    };
    int made = 0;
    const auto get = [&](FramebufferCache& cache, gpu::ITexture* texture, std::uint64_t frame,
                         FramebufferCache::Hints& hints) {
        gpu::IFramebuffer* framebuffer = cache.get(
            device, keyOf(texture),
            [&] {
                // Runs only when the cache has to create a framebuffer, so the counter tells hits
                // from misses.
                ++made;
                return gpu::FramebufferDesc().addColorAttachment(texture);
            },
            frame, hints);
        // A hint must not hand back the other key's framebuffer, so each result is checked against
        // the texture asked for.
        EXPECT_EQ(framebuffer->getDesc().colorAttachments.at(0).texture, texture);
        return framebuffer;
    };

    FramebufferCache cache;
    FramebufferCache::Hints hints;
    gpu::IFramebuffer* firstFramebuffer = get(cache, first, 1, hints);
    get(cache, second, 1, hints);
    // Two keys taking turns (two frame slots) are both remembered.
    EXPECT_EQ(get(cache, first, 2, hints), firstFramebuffer);
    get(cache, second, 2, hints);
    EXPECT_EQ(made, 2);

    // A hit through a hint counts as a use: only the second entry ages out.
    get(cache, first, 10, hints);
    // The first entry was last used in frame 10 and is 8 frames old; the second was last used in
    // frame 2 and is 16 frames old, so it is dropped.
    cache.prune(18);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(get(cache, first, 18, hints), firstFramebuffer);
    get(cache, second, 18, hints);
    EXPECT_EQ(made, 3) << "the dropped entry was made again, not taken from a stale hint";
    EXPECT_EQ(cache.size(), 2u);

    // Clearing drops entries too, so the hint for the first texture must not be followed
    // afterwards.
    cache.clear();
    get(cache, first, 19, hints);
    EXPECT_EQ(made, 4);
    FramebufferCache other;
    get(other, first, 19, hints);
    EXPECT_EQ(made, 5) << "another cache's hints are not this one's";
    EXPECT_EQ(other.size(), 1u);
}

} // namespace
} // namespace orvane::render::test
