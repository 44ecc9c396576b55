#pragma once

// Framebuffers of the Vulkan implementation: the attachments' views and states for
// dynamic rendering.

#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Framebuffer.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class Texture;

class Framebuffer final : public DeviceObject<IFramebuffer> {
public:
    struct Attachment {
        Texture* texture = nullptr;
        TextureSubresourceSet subresources;
        vk::ImageView view;
        ResourceStates state = ResourceStates::Unknown; // RenderTarget, DepthWrite or DepthRead
    };

    Framebuffer(Context& context, const FramebufferDesc& desc, const FramebufferInfoEx& info,
                std::vector<Attachment> colors, const Attachment& depth);

    const FramebufferDesc& getDesc() const override { return desc; }
    const FramebufferInfoEx& getFramebufferInfo() const override { return info; }

    const FramebufferDesc desc;
    const FramebufferInfoEx info;
    const std::vector<Attachment> colors;
    const Attachment depth; // no texture: no depth attachment

private:
    const std::vector<RefCountPtr<IResource>> textures_;
};

// Null (and a reported error) for no attachments, a texture that is not a render
// target of the right kind, a format other than the texture's, a subresource outside
// it, or attachments of different sizes.
RefCountPtr<Framebuffer> createFramebuffer(Context& context, const FramebufferDesc& desc);

} // namespace orvane::gpu::vulkan
