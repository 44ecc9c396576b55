/*
 * Tests the cache that keeps a GPU texture and bindless index for the current sprite atlas, above
 * all when a replaced texture may go. A fake device hands out reference-counted textures and table
 * indices and records both in a shared state object, which the tests read directly. They drive the
 * cache as a frame loop would: beginFrame for a slot, then texture for the atlas. A new revision
 * brings a new texture, and the old one must outlast the frames that may still read it. The shared
 * state is declared before the cache because texture destructors write to it.
 */
#include "sprites/SpriteAtlasTextures.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/render/SpriteBatch.h>

namespace orvane::render {
namespace {

// What the fake device knows: which textures live, which indices are handed out and
// what each shows. Indices come back last released first, as in the real table, so
// an index released too early is handed out again at once.
struct FakeGpu {
    std::set<int> liveTextures;
    std::map<std::uint32_t, int> registered; // index -> texture id
    std::vector<std::uint32_t> freeIndices;
    // Grows only when no freed index is waiting, so its final value is the largest number of
    // indices in use at once.
    std::uint32_t next = 0;
    // Counts successful creations and also supplies the texture ids, which therefore start at 1.
    int made = 0;
    bool failCreate = false;
    bool failRegister = false;
};

class CountedTexture final : public gpu::ITexture {
public:
    CountedTexture(FakeGpu& gpu, int id) : gpu_(gpu), id_(id) { gpu_.liveTextures.insert(id); }
    std::uint32_t addRef() override { return ++refs_; }
    std::uint32_t release() override
    {
        // The new count is kept in a local because `refs_` is gone once the object has deleted
        // itself.
        const std::uint32_t left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    const gpu::TextureDesc& getDesc() const override { return desc_; }
    int id() const { return id_; }

private:
    // Private, so a texture can die only through release(); its id leaves `liveTextures` exactly
    // when the last reference goes.
    ~CountedTexture() override { gpu_.liveTextures.erase(id_); }

    FakeGpu& gpu_;
    int id_;
    std::atomic<std::uint32_t> refs_{0};
    gpu::TextureDesc desc_;
};

// The cast is unchecked: pass only textures that FakeAtlasDevice created.
int idOf(gpu::ITexture* texture)
{
    return static_cast<CountedTexture*>(texture)->id();
}

class FakeAtlasDevice final : public SpriteAtlasTextures::Device {
public:
    explicit FakeAtlasDevice(FakeGpu& gpu) : gpu_(gpu) {}
    gpu::TextureHandle createTexture(const SpriteAtlas&) override
    {
        // Throws before `made` is raised, so a failed creation uses up no id.
        if (gpu_.failCreate) {
            throw std::runtime_error("could not create texture SpriteAtlas");
        }
        return gpu::TextureHandle(new CountedTexture(gpu_, ++gpu_.made));
    }
    std::uint32_t registerTexture(gpu::ITexture* texture) override
    {
        // Throws before an index is taken, so a failed registration leaves `next` and the free
        // list as they were.
        if (gpu_.failRegister) {
            throw std::runtime_error("bindless texture table is full");
        }
        std::uint32_t index = gpu_.next;
        // With `next` at 3 and index 0 freed, 0 is handed out and `next` stays 3; with nothing
        // freed, 3 is handed out and `next` becomes 4.
        if (gpu_.freeIndices.empty()) {
            ++gpu_.next;
        } else {
            index = gpu_.freeIndices.back();
            gpu_.freeIndices.pop_back();
        }
        EXPECT_FALSE(gpu_.registered.contains(index));
        gpu_.registered[index] = idOf(texture);
        held_[index] = gpu::TextureHandle(texture); // the table keeps what it shows
        return index;
    }
    void releaseIndex(std::uint32_t index) override
    {
        // The assertion returns from the function on failure, so an index released twice is not
        // put on the free list twice.
        ASSERT_TRUE(gpu_.registered.contains(index)) << "index " << index << " released twice";
        gpu_.registered.erase(index);
        held_.erase(index);
        gpu_.freeIndices.push_back(index);
    }

private:
    FakeGpu& gpu_;
    std::map<std::uint32_t, gpu::TextureHandle> held_;
};

SpriteAtlas redAtlas()
{
    SpriteAtlas atlas;
    atlas.width = 1;
    atlas.height = 1;
    atlas.pixels = {255, 0, 0, 255};
    return atlas;
}

TEST(SpriteAtlasTextures, ARevisionChangedEveryFrameNeverTouchesWhatAFrameInFlightReads)
{
    constexpr std::uint32_t kSlots = 2;
    FakeGpu gpu;
    SpriteAtlas atlas = redAtlas();
    {
        // The inner scope destroys the cache before the final checks, which expect no live texture
        // and no registered index.
        SpriteAtlasTextures textures(std::make_unique<FakeAtlasDevice>(gpu), kSlots);
        struct InFlight {
            std::uint32_t slot;
            std::uint32_t index;
            int texture;
        };
        std::vector<InFlight> inFlight;
        // Passes if each frame still in flight finds its texture alive and its index showing that
        // same texture. The assertion leaves only this lambda, and it keeps the lookup by index
        // below from inserting an entry for a released one.
        const auto expectInFlightIntact = [&] {
            for (const InFlight& frame : inFlight) {
                EXPECT_TRUE(gpu.liveTextures.contains(frame.texture)) << "texture " << frame.texture << " destroyed";
                ASSERT_TRUE(gpu.registered.contains(frame.index)) << "index " << frame.index << " released";
                EXPECT_EQ(gpu.registered[frame.index], frame.texture) << "index " << frame.index << " handed out again";
            }
        };

        for (std::uint32_t frame = 0; frame < 10; ++frame) {
            SCOPED_TRACE(frame);
            const std::uint32_t slot = frame % kSlots;
            // The frame driver finishes the slot's earlier frame, then begins on it.
            std::erase_if(inFlight, [&](const InFlight& f) { return f.slot == slot; });
            // Checked once after beginFrame, which may release too much, and again after
            // texture(), which may reuse an index too early.
            textures.beginFrame(slot);
            expectInFlightIntact();

            atlas.revision = frame + 1;
            const SpriteAtlasTextures::Texture texture = textures.texture(atlas);
            expectInFlightIntact();
            // The slot's own earlier entry was erased above, so this compares with the other
            // slot's frame only.
            for (const InFlight& other : inFlight) {
                EXPECT_NE(texture.bindlessIndex, other.index);
            }
            inFlight.push_back({slot, texture.bindlessIndex, idOf(texture.texture)});

            // Current, last frame's and the one before (released at the next beginFrame).
            EXPECT_LE(gpu.liveTextures.size(), 3u);
            EXPECT_LE(gpu.registered.size(), 3u);
            EXPECT_LE(textures.retainedCount(), 2u);
        }
        EXPECT_EQ(gpu.made, 10);
        // Frames 0, 1 and 2 take indices 0, 1 and 2. Frame 3 begins on slot 1, which frees index
        // 0, and its new texture takes that index again.
        EXPECT_EQ(gpu.next, 3u) << "indices are reused once the frames reading them are done";
    }
    EXPECT_TRUE(gpu.liveTextures.empty()) << "everything goes with the cache";
    EXPECT_TRUE(gpu.registered.empty());
}

// The first texture is replaced during a frame on slot 1, so beginning slot 0 must keep it and
// beginning slot 1 again must release it.
TEST(SpriteAtlasTextures, AReplacedTextureGoesAtTheSecondBeginFrameAfterTheChange)
{
    FakeGpu gpu;
    SpriteAtlas atlas = redAtlas();
    SpriteAtlasTextures textures(std::make_unique<FakeAtlasDevice>(gpu), 2);
    textures.beginFrame(0);
    const std::uint32_t first = textures.texture(atlas).bindlessIndex;
    textures.beginFrame(1);
    atlas.revision = 7;
    const std::uint32_t second = textures.texture(atlas).bindlessIndex;
    EXPECT_NE(second, first);

    textures.beginFrame(0);
    EXPECT_TRUE(gpu.registered.contains(first)) << "the frame on slot 1 may still read it";
    textures.beginFrame(1);
    EXPECT_FALSE(gpu.registered.contains(first));
    EXPECT_EQ(gpu.liveTextures.size(), 1u);

    // A slot begun twice alone proves nothing of the other slot's frame.
    atlas.revision = 8;
    // Replaces the second texture, again during a frame on slot 1. Only another beginFrame(1)
    // shows that this frame is done.
    textures.texture(atlas);
    textures.beginFrame(0);
    textures.beginFrame(0);
    EXPECT_TRUE(gpu.registered.contains(second));
    textures.beginFrame(1);
    EXPECT_FALSE(gpu.registered.contains(second));
}

TEST(SpriteAtlasTextures, TheSameAtlasAndRevisionReuseTheTextureAnotherAtlasObjectDoesNot)
{
    FakeGpu gpu;
    const SpriteAtlas atlas = redAtlas();
    const SpriteAtlas sameContents = redAtlas();
    SpriteAtlasTextures textures(std::make_unique<FakeAtlasDevice>(gpu), 2);
    const SpriteAtlasTextures::Texture first = textures.texture(atlas);
    const SpriteAtlasTextures::Texture again = textures.texture(atlas);
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(again.bindlessIndex, first.bindlessIndex);
    EXPECT_EQ(gpu.made, 1);

    // Contents and revision are equal, so the cache must tell atlases apart by object. The first
    // texture is now the replaced one, hence one retained.
    const SpriteAtlasTextures::Texture other = textures.texture(sameContents);
    EXPECT_NE(other.texture, first.texture);
    EXPECT_EQ(gpu.made, 2);
    EXPECT_EQ(textures.retainedCount(), 1u);
}

TEST(SpriteAtlasTextures, AFailedCreationOrRegistrationChangesNothing)
{
    FakeGpu gpu;
    SpriteAtlas atlas = redAtlas();
    SpriteAtlasTextures textures(std::make_unique<FakeAtlasDevice>(gpu), 2);
    const SpriteAtlasTextures::Texture first = textures.texture(atlas);

    atlas.revision = 1;
    gpu.failCreate = true;
    EXPECT_THROW(textures.texture(atlas), std::runtime_error);
    gpu.failCreate = false;
    gpu.failRegister = true;
    // Creation succeeds this time and registration then throws, so the new texture has to be
    // destroyed on the way out.
    EXPECT_THROW(textures.texture(atlas), std::runtime_error);
    EXPECT_EQ(textures.retainedCount(), 0u);
    EXPECT_TRUE(gpu.registered.contains(first.bindlessIndex)) << "the old texture is still the current one";
    EXPECT_EQ(gpu.liveTextures.size(), 1u) << "the unregistered texture went";

    gpu.failRegister = false;
    // The revision is the one that failed twice. The failures must not have recorded it as
    // current, or this call would return the old texture.
    const SpriteAtlasTextures::Texture retried = textures.texture(atlas);
    EXPECT_NE(retried.bindlessIndex, first.bindlessIndex);
    EXPECT_EQ(textures.retainedCount(), 1u);
}

} // namespace
} // namespace orvane::render
