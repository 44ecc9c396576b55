#pragma once

// Textures (device-local images) and staging textures (host-visible buffers laid
// out as a texture's subresources) of the Vulkan implementation.

#include <cstdint>
#include <mutex>
#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Texture.h>

#include "../StateTracker.h"
#include "VulkanContext.h"
#include "VulkanMemory.h"

namespace orvane::gpu::vulkan {

// How a view is used: sampled views of depth formats see depth only; attachments
// see every aspect.
enum class ViewUse : std::uint8_t {
    Sampled,
    Attachment,
};

class Texture final : public DeviceObject<ITexture> {
public:
    // Takes ownership of `image` and `allocation` unless the allocation is empty
    // (a native image the caller owns).
    Texture(Context& context, const TextureDesc& desc, vk::Image image, const Allocation& allocation, bool owned);
    ~Texture() override;

    const TextureDesc& getDesc() const override { return desc; }
    vk::ImageSubresourceRange subresourceRange(TextureSubresourceSet set) const;
    // A view of the subresources in `format` (UNKNOWN: the texture's), made on first
    // request and kept until the texture goes. Null (reported) for another format
    // (images are not created mutable), an empty set or a failed creation.
    // Thread-safe.
    vk::ImageView view(TextureSubresourceSet subresources, Format format, ViewUse use);

    const TextureDesc desc;
    const vk::Image image;
    const vk::ImageAspectFlags aspect;
    TextureStateExtension state;

private:
    struct View {
        TextureSubresourceSet subresources;
        ViewUse use;
        vk::ImageView view;
    };

    const Allocation allocation_;
    const bool owned_;
    std::mutex viewsMutex_;
    std::vector<View> views_;
};

// Null (and a reported error) for a description the device cannot create.
RefCountPtr<Texture> createTexture(Context& context, const TextureDesc& desc);
RefCountPtr<Texture> wrapNativeTexture(Context& context, VkImage image, const TextureDesc& desc);

// Where one subresource lives in a staging texture.
struct StagingRegion {
    std::uint64_t offset = 0;
    std::uint64_t rowPitch = 0; // bytes between rows of blocks
    std::uint64_t depthPitch = 0; // bytes between depth layers
    std::uint64_t size = 0;
};

class StagingTexture final : public DeviceObject<IStagingTexture> {
public:
    StagingTexture(Context& context, const TextureDesc& desc, CpuAccessMode access, vk::Buffer buffer,
                   const Allocation& allocation, std::vector<StagingRegion> regions);
    ~StagingTexture() override;

    const TextureDesc& getDesc() const override { return desc; }
    // Null for a subresource outside the texture.
    const StagingRegion* region(std::uint32_t mipLevel, std::uint32_t arraySlice) const;

    const TextureDesc desc;
    const CpuAccessMode access;
    const vk::Buffer buffer;
    std::byte* const mapped;
    BufferStateExtension state;
    LastUse lastUse;

private:
    const Allocation allocation_;
    const std::vector<StagingRegion> regions_;
};

// Row pitches are multiples of 256 bytes, so rows are as a GPU copy likes them.
RefCountPtr<StagingTexture> createStagingTexture(Context& context, const TextureDesc& desc, CpuAccessMode access);

// Whether copies between images and buffers handle the format (one aspect only).
bool isCopyableFormat(Format format);

} // namespace orvane::gpu::vulkan
