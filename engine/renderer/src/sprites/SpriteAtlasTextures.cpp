/*
 * Keeps one current atlas texture and a list of replaced ones that wait for their release.
 * texture() compares the atlas's address and revision with those of the current texture and, when
 * they differ, moves the old one into retained_. beginFrame() marks frame slots on the waiting
 * entries and releases those that have seen every slot. Both work through the Device interface,
 * which is implemented here on top of the render context.
 */
#include "sprites/SpriteAtlasTextures.h"

#include <array>
#include <span>
#include <stdexcept>
#include <utility>

#include <orvane/render/RenderContext.h>
#include <orvane/render/SpriteBatch.h>

namespace orvane::render {
namespace {

class ContextAtlasDevice final : public SpriteAtlasTextures::Device {
public:
    explicit ContextAtlasDevice(RenderContext& context) : context_(context) {}

    gpu::TextureHandle createTexture(const SpriteAtlas& atlas) override
    {
        const std::array<std::span<const std::byte>, 1> level{std::as_bytes(std::span(atlas.pixels))};
        return context_.createTexture(level, atlas.width, atlas.height, gpu::Format::RGBA8_UNORM, "SpriteAtlas");
    }

    std::uint32_t registerTexture(gpu::ITexture* texture) override
    {
        return context_.bindless().registerTexture(texture, gpu::Format::RGBA8_UNORM);
    }

    void releaseIndex(std::uint32_t index) override { context_.bindless().releaseTexture(index); }

private:
    RenderContext& context_;
};

} // namespace

std::unique_ptr<SpriteAtlasTextures::Device> contextAtlasDevice(RenderContext& context)
{
    return std::make_unique<ContextAtlasDevice>(context);
}

SpriteAtlasTextures::SpriteAtlasTextures(std::unique_ptr<Device> device, std::uint32_t frameSlots)
    : device_(std::move(device)),
      frameSlots_(frameSlots)
{
    // Slots are bits of a 32-bit mask and beginFrame() takes a modulo by the count, hence 1 to 32.
    if (frameSlots == 0 || frameSlots > 32) {
        throw std::invalid_argument("sprite atlas: frame slots must be 1 to 32");
    }
    // One bit per slot: 2 slots give 0b11, 3 give 0b111. Shifting a 32-bit value by 32 is
    // undefined, so that count takes all ones directly.
    allSlots_ = frameSlots == 32 ? ~0u : (1u << frameSlots) - 1u;
}

SpriteAtlasTextures::~SpriteAtlasTextures()
{
    for (const Retained& retained : retained_) {
        device_->releaseIndex(retained.bindlessIndex);
    }
    if (currentIndex_ != kInvalidBindlessIndex) {
        device_->releaseIndex(currentIndex_);
    }
}

void SpriteAtlasTextures::beginFrame(std::uint32_t slot)
{
    const std::uint32_t slotBit = 1u << (slot % frameSlots_);
    // The predicate also updates each entry: with two slots the mask goes from 00 to 01 to 11, and
    // the entry is erased then. Beginning the same slot twice adds no bit.
    std::erase_if(retained_, [&](Retained& retained) {
        retained.slotsBegun |= slotBit;
        if (retained.slotsBegun != allSlots_) {
            return false;
        }
        device_->releaseIndex(retained.bindlessIndex);
        return true;
    });
}

SpriteAtlasTextures::Texture SpriteAtlasTextures::texture(const SpriteAtlas& atlas)
{
    if (current_ && atlas_ == &atlas && revision_ == atlas.revision) {
        return {current_.get(), currentIndex_};
    }
    // Both steps may throw; nothing is replaced until the new texture is registered.
    gpu::TextureHandle made = device_->createTexture(atlas);
    const std::uint32_t index = device_->registerTexture(made.get());
    if (current_) {
        retained_.push_back({std::move(current_), currentIndex_, 0});
    }
    current_ = std::move(made);
    currentIndex_ = index;
    atlas_ = &atlas;
    revision_ = atlas.revision;
    return {current_.get(), currentIndex_};
}

} // namespace orvane::render
