#include <orvane/frame/FramebufferCache.h>

#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

std::vector<std::uintptr_t> keyOf(const gpu::FramebufferDesc& desc)
{
    std::vector<std::uintptr_t> key;
    key.reserve(desc.colorAttachments.size() + 2);
    for (const gpu::FramebufferAttachment& attachment : desc.colorAttachments) {
        key.push_back(reinterpret_cast<std::uintptr_t>(attachment.texture));
    }
    key.push_back(reinterpret_cast<std::uintptr_t>(desc.depthAttachment.texture));
    key.push_back(desc.depthAttachment.isReadOnly ? 1 : 0);
    return key;
}

} // namespace

gpu::IFramebuffer* FramebufferCache::get(gpu::IDevice* device, const gpu::FramebufferDesc& desc, std::uint64_t frame)
{
    Entry& entry = entries_[keyOf(desc)];
    if (!entry.framebuffer) {
        entry.framebuffer = device->createFramebuffer(desc);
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
