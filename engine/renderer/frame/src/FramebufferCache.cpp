#include <orvane/frame/FramebufferCache.h>

#include <functional>
#include <stdexcept>

#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {

std::size_t FramebufferKeyHash::operator()(const FramebufferKey& key) const
{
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
    return get(device, key, [&] { return desc; }, frame);
}

gpu::IFramebuffer* FramebufferCache::get(gpu::IDevice* device, const FramebufferKey& key,
    FunctionRef<gpu::FramebufferDesc()> describe, std::uint64_t frame)
{
    Entry& entry = entries_[key];
    if (!entry.framebuffer) {
        entry.framebuffer = device->createFramebuffer(describe());
        if (!entry.framebuffer) {
            throw rhi::VulkanError("could not create a framebuffer", VK_ERROR_INITIALIZATION_FAILED);
        }
    }
    entry.lastUsed = frame;
    return entry.framebuffer;
}

void FramebufferCache::prune(std::uint64_t frame)
{
    std::erase_if(entries_, [&](const auto& item) { return item.second.lastUsed + kFramebufferIdleFrames < frame; });
}

} // namespace orvane::render
