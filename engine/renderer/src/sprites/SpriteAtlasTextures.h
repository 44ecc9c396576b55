#pragma once

// The GPU texture of the sprite atlas across frames, with its bindless index: made on
// the first frame that draws sprites, made again when the batch's atlas is another
// object or its revision changed, reused otherwise.
//
// A replaced texture is not let go at once: frames still on the GPU read it through
// its index, and a released index is handed to the next registration, whose
// descriptor write would change what such a frame samples (and drop the table's
// reference to the old texture). So the replaced texture and its index are kept until
// every frame slot has begun a frame after the replacement; the frame driver finishes
// a slot's earlier frame before beginning a new one on it, so by then no frame that
// may read them is left. With two slots that is the second beginFrame after the
// change; meanwhile the new atlas holds an index of its own.
//
// Failures: what the device throws while making or registering a texture leaves
// everything as it was (the old texture stays current and is asked for again next
// frame). Destruction releases every index held: the GPU must be idle by then. One
// thread: the one that builds frames.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <orvane/frame/BindlessTable.h>
#include <orvane/gpu/Texture.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

class ORVANE_RENDERER_API SpriteAtlasTextures {
public:
    // What making and registering atlas textures takes: the render context and its
    // bindless table in the scene renderer.
    class Device {
    public:
        virtual ~Device() = default;
        // A texture holding the atlas's pixels (a usable atlas, SpriteAtlas::usable).
        virtual gpu::TextureHandle createTexture(const SpriteAtlas& atlas) = 0;
        virtual std::uint32_t registerTexture(gpu::ITexture* texture) = 0;
        virtual void releaseIndex(std::uint32_t index) = 0;
    };

    struct Texture {
        gpu::ITexture* texture = nullptr;
        std::uint32_t bindlessIndex = kInvalidBindlessIndex;
    };

    // `frameSlots` frames may be in flight at once (1 to 32).
    SpriteAtlasTextures(std::unique_ptr<Device> device, std::uint32_t frameSlots);
    ~SpriteAtlasTextures();

    SpriteAtlasTextures(const SpriteAtlasTextures&) = delete;
    SpriteAtlasTextures& operator=(const SpriteAtlasTextures&) = delete;

    // A frame begins on `slot` (taken modulo the slot count): the slot's earlier frame
    // has completed. Lets go of what no frame in flight can read any more.
    void beginFrame(std::uint32_t slot);

    // The texture of `atlas` (a usable one), made when there is none yet or the atlas
    // object or its revision differs from the current texture's.
    Texture texture(const SpriteAtlas& atlas);

    // Replaced textures still kept for frames in flight.
    std::size_t retainedCount() const { return retained_.size(); }

private:
    struct Retained {
        gpu::TextureHandle texture;
        std::uint32_t bindlessIndex = kInvalidBindlessIndex;
        std::uint32_t slotsBegun = 0; // bit s: slot s began a frame since the replacement
    };

    std::unique_ptr<Device> device_;
    std::uint32_t frameSlots_;
    std::uint32_t allSlots_;
    gpu::TextureHandle current_;
    std::uint32_t currentIndex_ = kInvalidBindlessIndex;
    const SpriteAtlas* atlas_ = nullptr; // what current_ was made from
    std::uint64_t revision_ = 0;
    std::vector<Retained> retained_;
};

// The scene renderer's device: textures made by `context` (one level of the atlas's
// pixels, RGBA8_UNORM, named "SpriteAtlas") and registered in its bindless table in
// that format. The context must outlive the device.
ORVANE_RENDERER_API std::unique_ptr<SpriteAtlasTextures::Device> contextAtlasDevice(RenderContext& context);

} // namespace orvane::render
