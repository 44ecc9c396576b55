/*
 * Caches framebuffers by their attachments, so that one is created just once while it stays in
 * use. The get() overloads stamp an entry with the frame, and prune() drops those left idle too
 * long. Callers may keep Hints, which point straight at entries and skip the table lookup; a hint
 * counts only while its generation equals the cache's, so removing entries has to change the
 * generation.
 */
#include <orvane/frame/FramebufferCache.h>

#include <functional>
#include <stdexcept>

#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

#include "UniqueGeneration.h"

namespace orvane::render {

FramebufferCache::FramebufferCache() : generation_(newUniqueGeneration()) {}

std::size_t FramebufferKeyHash::operator()(const FramebufferKey& key) const
{
    // Multiplying by 31 before each colour makes the order of attachments count. The constant sets
    // read-only depth apart from writable depth on the same texture.
    std::size_t hash = std::hash<const void*>()(key.depth) ^ (key.depthReadOnly ? 0x9e3779b9u : 0u);
    for (std::uint32_t i = 0; i < key.colorCount; ++i) {
        hash = hash * 31 + std::hash<const void*>()(key.colors[i]);
    }
    return hash;
}

gpu::IFramebuffer* FramebufferCache::get(gpu::IDevice* device, const gpu::FramebufferDesc& desc, std::uint64_t frame)
{
    FramebufferKey key;
    for (const gpu::FramebufferAttachment& attachment : desc.colorAttachments) {
        if (!key.addColor(attachment.texture)) {
            throw std::invalid_argument("framebuffer cache: more colour attachments than a framebuffer holds");
        }
    }
    key.depth = desc.depthAttachment.texture;
    key.depthReadOnly = desc.depthAttachment.isReadOnly;
    return get(
        device, key, [&] { return desc; }, frame);
}

gpu::IFramebuffer* FramebufferCache::get(gpu::IDevice* device, const FramebufferKey& key,
                                         FunctionRef<gpu::FramebufferDesc()> describe, std::uint64_t frame)
{
    Entry& found = entry(device, key, describe);
    found.lastUsed = frame;
    return found.framebuffer;
}

gpu::IFramebuffer* FramebufferCache::get(gpu::IDevice* device, const FramebufferKey& key,
                                         FunctionRef<gpu::FramebufferDesc()> describe, std::uint64_t frame,
                                         Hints& hints)
{
    return find(device, key, describe, frame, hints).framebuffer;
}

FramebufferCache::Entry& FramebufferCache::find(gpu::IDevice* device, const FramebufferKey& key,
                                                FunctionRef<gpu::FramebufferDesc()> describe, std::uint64_t frame,
                                                Hints& hints)
{
    for (const Hint& hint : hints) {
        // The generation is compared first: after a prune or clear the entry pointer may dangle,
        // and it must not be followed then.
        if (hint.generation == generation_ && hint.key == key) {
            hint.entry->lastUsed = frame;
            return *hint.entry;
        }
    }
    Entry& found = entry(device, key, describe);
    found.lastUsed = frame;
    // The newest hint goes in front and the older of the two falls out, so a caller switching
    // between two framebuffers keeps hitting.
    hints[1] = hints[0];
    hints[0] = Hint{generation_, key, &found};
    return found;
}

// Calls `describe` only when there is no framebuffer yet. If creation throws, the empty entry
// stays in the table and the next call for this key tries again.
FramebufferCache::Entry& FramebufferCache::entry(gpu::IDevice* device, const FramebufferKey& key,
                                                 FunctionRef<gpu::FramebufferDesc()> describe)
{
    // Elements of the table keep their address when others are added: hints rely on it.
    Entry& found = entries_[key];
    if (!found.framebuffer) {
        found.framebuffer = device->createFramebuffer(describe());
        if (!found.framebuffer) {
            throw rhi::VulkanError("could not create a framebuffer", VK_ERROR_INITIALIZATION_FAILED);
        }
    }
    return found;
}

void FramebufferCache::prune(std::uint64_t frame)
{
    // An entry last used in frame 10 is still kept in frame 10 + kFramebufferIdleFrames and goes
    // in the one after.
    const auto dropped = std::erase_if(
        entries_, [&](const auto& item) { return item.second.lastUsed + kFramebufferIdleFrames < frame; });
    // Without a removal the entries are where they were, so existing hints stay usable.
    if (dropped != 0) {
        generation_ = newUniqueGeneration();
    }
}

void FramebufferCache::clear()
{
    entries_.clear();
    generation_ = newUniqueGeneration();
}

} // namespace orvane::render
