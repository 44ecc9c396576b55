#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "../RenderContextTest.h"

namespace orvane::render::test {
namespace {

using gpu::Format;

using TransientImagePoolTest = RenderContextTest;

TEST_F(TransientImagePoolTest, ARecordIsHandedOutOncePerFrameAndComesBackAfterBeginFrame)
{
    TransientImagePool pool(context->gpu(), context->bindless());
    const PooledImage& a = pool.acquire(Format::RGBA16_FLOAT, 64, 32, "Scene");
    const PooledImage& b = pool.acquire(Format::RGBA16_FLOAT, 64, 32, "Scene");
    const PooledImage& other = pool.acquire(Format::RGBA16_FLOAT, 32, 64, "Rotated");
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.texture, b.texture);
    EXPECT_NE(&other, &a);
    EXPECT_NE(&other, &b);
    EXPECT_TRUE(a.inUse && b.inUse);

    const gpu::TextureDesc& desc = a.texture->getDesc();
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(desc.height, 32u);
    EXPECT_EQ(desc.debugName, "Scene");
    EXPECT_TRUE(desc.isShaderResource && desc.isRenderTarget);
    EXPECT_EQ(desc.initialState, gpu::ResourceStates::ShaderResource);
    EXPECT_TRUE(desc.keepInitialState);
    // The fallback mode (lavapipe) gives pooled images no index by default.
    EXPECT_EQ(a.bindlessIndex == kInvalidBindlessIndex, context->bindless().mode() == rhi::BindlessMode::Fallback);

    pool.beginFrame();
    EXPECT_FALSE(a.inUse || b.inUse);
    EXPECT_EQ(&pool.acquire(Format::RGBA16_FLOAT, 64, 32, "Scene"), &a);
    EXPECT_EQ(&pool.acquire(Format::RGBA16_FLOAT, 64, 32, "Scene"), &b);
    EXPECT_EQ(&pool.acquire(Format::RGBA16_FLOAT, 32, 64, "Rotated"), &other);
    EXPECT_NE(&pool.acquire(Format::RGBA8_UNORM, 64, 32, "Other format"), &a);
    EXPECT_EQ(pool.size(), 4u);
}

// A record kept from an earlier frame may be handed out again only while the pool's
// generation holds (no record made or dropped since) and only when it is free.
TEST_F(TransientImagePoolTest, ItsGenerationChangesWithItsRecordsAndAKeptRecordComesBackOnlyWhenFree)
{
    TransientImagePool pool(context->gpu(), context->bindless());
    const TransientImagePool other(context->gpu(), context->bindless());
    EXPECT_NE(pool.generation(), other.generation()) << "unique among pools";
    std::uint64_t generation = pool.generation();
    const auto changed = [&] {
        const std::uint64_t before = std::exchange(generation, pool.generation());
        return before != generation;
    };

    const PooledImage& kept = pool.acquire(Format::RGBA16_FLOAT, 8, 8, "Kept");
    EXPECT_TRUE(changed()) << "a record made";
    EXPECT_FALSE(pool.reacquire(kept)) << "in use this frame";
    pool.beginFrame();
    EXPECT_FALSE(changed()) << "nothing dropped";
    EXPECT_TRUE(pool.reacquire(kept));
    EXPECT_TRUE(kept.inUse);
    EXPECT_FALSE(pool.reacquire(kept)) << "handed out once per frame";
    EXPECT_NE(&pool.acquire(Format::RGBA16_FLOAT, 8, 8, "Other"), &kept) << "acquire passes a reacquired record by";
    EXPECT_TRUE(changed());

    for (std::uint32_t frame = 0; frame <= kTransientIdleFrames; ++frame) {
        pool.beginFrame();
        EXPECT_FALSE(changed()) << frame;
        ASSERT_TRUE(pool.reacquire(kept));
    }
    pool.beginFrame();
    EXPECT_TRUE(changed()) << "the idle record dropped";
    EXPECT_EQ(pool.size(), 1u);
    pool.clear();
    EXPECT_TRUE(changed());
}

TEST_F(TransientImagePoolTest, ARecordIdleForMoreThanEightUsesOfItsSlotIsReleasedWithItsIndex)
{
    BindlessTable& bindless = context->bindless();
    TransientImagePool pool(context->gpu(), bindless, PoolIndexing::EveryMode);
    const PooledImage& idle = pool.acquire(Format::RGBA16_FLOAT, 16, 16, "Idle");
    const std::uint32_t index = idle.bindlessIndex;
    ASSERT_NE(index, kInvalidBindlessIndex);
    const PooledImage& everyOther = pool.acquire(Format::RGBA8_UNORM, 16, 16, "EveryOther");

    pool.beginFrame(); // ends the frame that used both
    for (std::uint32_t frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        if (frame % 2 == 0) {
            ASSERT_EQ(&pool.acquire(Format::RGBA8_UNORM, 16, 16, "EveryOther"), &everyOther);
        }
        pool.beginFrame();
        if (frame <= kTransientIdleFrames) {
            EXPECT_EQ(idle.idleFrames, frame);
            EXPECT_EQ(bindless.texture(index), idle.texture.get()) << "survives " << frame << " idle frames";
        } else if (frame == kTransientIdleFrames + 1) {
            EXPECT_EQ(bindless.texture(index), nullptr) << "released at the ninth idle frame";
        }
    }
    EXPECT_EQ(pool.size(), 1u) << "the record used every other frame stays";
    EXPECT_LE(everyOther.idleFrames, 1u);
}

TEST_F(TransientImagePoolTest, AFullTableFirstCostsThePoolItsIdleRecords)
{
    BindlessTable& bindless = context->bindless();
    // A render target: a direct index in the fallback mode, like the pool's.
    const gpu::TextureHandle filler = makeRenderTarget(1, Format::RGBA16_FLOAT, "Filler");
    std::vector<std::uint32_t> filled;
    try {
        for (std::uint32_t i = 0; i < kBindlessCapacity; ++i) {
            filled.push_back(bindless.registerTexture(filler, Format::UNKNOWN));
        }
    } catch (const rhi::VulkanError& error) {
        ASSERT_EQ(error.result, VK_ERROR_OUT_OF_POOL_MEMORY);
    }
    ASSERT_FALSE(filled.empty());
    bindless.releaseTexture(filled.back()); // room for exactly one pooled image
    filled.pop_back();

    {
        TransientImagePool pool(context->gpu(), bindless, PoolIndexing::EveryMode);
        pool.acquire(Format::RGBA16_FLOAT, 8, 8, "First");
        pool.beginFrame();
        const PooledImage& second = pool.acquire(Format::RGBA16_FLOAT, 4, 4, "Second");
        EXPECT_NE(second.bindlessIndex, kInvalidBindlessIndex);
        EXPECT_EQ(pool.size(), 1u) << "the idle record made room";

        // Nothing idle left: the table's error reaches the caller, the pool unchanged.
        try {
            pool.acquire(Format::RGBA16_FLOAT, 2, 2, "Third");
            ADD_FAILURE() << "a full table handed out an index";
        } catch (const rhi::VulkanError& error) {
            EXPECT_EQ(error.result, VK_ERROR_OUT_OF_POOL_MEMORY);
        }
        EXPECT_EQ(pool.size(), 1u);
    }
    for (const std::uint32_t index : filled) {
        bindless.releaseTexture(index);
    }
}

} // namespace
} // namespace orvane::render::test
