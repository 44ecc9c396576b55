/*
 * Wraps the swapchain images of a window surface as textures the rendering layer can draw into,
 * and records when the swapchain has to be rebuilt. A new size or policy only sets dirty_;
 * Renderer::render reads the flag before its next frame, calls releaseImages and recreates the
 * swapchain. Wrappers are made on first use of an image index and kept until released. They have
 * to be gone before the swapchain, because the images underneath belong to it.
 */
#include <orvane/render/PresentTarget.h>

#include <exception>
#include <string>

#include <fmt/format.h>

#include <orvane/core/Log.h>
#include <orvane/gpu/Device.h>
#include <orvane/gpu/ResourceStates.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/VulkanError.h>

#include "SwapchainTextureFormat.h"

namespace orvane::render {

gpu::Format swapchainTextureFormat(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM:
        return gpu::Format::RGBA8_UNORM;
    case VK_FORMAT_R8G8B8A8_SRGB:
        return gpu::Format::SRGBA8_UNORM;
    case VK_FORMAT_B8G8R8A8_UNORM:
        return gpu::Format::BGRA8_UNORM;
    case VK_FORMAT_B8G8R8A8_SRGB:
        return gpu::Format::SBGRA8_UNORM;
    // Vulkan names packed formats from the high bits down, so red sits in the lowest ten bits, the
    // same layout as R10G10B10A2.
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32:
        return gpu::Format::R10G10B10A2_UNORM;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        return gpu::Format::RGBA16_FLOAT;
    default:
        return gpu::Format::UNKNOWN;
    }
}

PresentTarget::PresentTarget(RenderContext& context, VkSurfaceKHR surface, VkExtent2D size, rhi::PresentPolicy policy)
    : context_(context),
      swapchain_(std::make_unique<rhi::Swapchain>(context.device(), surface, size, policy)),
      extent_(size)
{
}

PresentTarget::~PresentTarget()
{
    try {
        context_.gpu()->waitForIdle();
    } catch (const std::exception& e) {
        // A lost device has nothing left to wait for; the images go either way.
        log::error("Renderer", "present target wait failed: {}", e.what());
    }
    // The handles are dropped and collected before the swapchain goes, so that no wrapper outlives
    // its VkImage.
    images_.clear();
    context_.gpu()->runGarbageCollection();
    swapchain_.reset();
}

void PresentTarget::resize(VkExtent2D size)
{
    if (size.width != extent_.width || size.height != extent_.height) {
        extent_ = size;
        dirty_ = true;
    }
}

void PresentTarget::setPolicy(rhi::PresentPolicy policy)
{
    if (policy != swapchain_->policy()) {
        swapchain_->setPolicy(policy);
        dirty_ = true;
    }
}

gpu::ITexture* PresentTarget::image(std::uint32_t index)
{
    // A recreated swapchain may have another image count, and after releaseImages the list is
    // empty; both cases refill it with null entries. The at() below throws for an index beyond the
    // count.
    if (images_.size() != swapchain_->imageCount()) {
        images_.assign(swapchain_->imageCount(), nullptr);
    }
    gpu::TextureHandle& entry = images_.at(index);
    if (entry) {
        return entry;
    }
    gpu::TextureDesc desc;
    desc.width = swapchain_->extent().width;
    desc.height = swapchain_->extent().height;
    desc.format = swapchainTextureFormat(swapchain_->format());
    desc.debugName = fmt::format("Swapchain{}", index);
    desc.isShaderResource = true;
    desc.isRenderTarget = true;
    // The image rests in the Present state between command lists, which is the state presentation
    // needs.
    desc.initialState = gpu::ResourceStates::Present;
    desc.keepInitialState = true;
    entry = context_.gpu()->createHandleForNativeTexture(swapchain_->image(index), desc);
    if (!entry) {
        throw rhi::VulkanError("could not wrap swapchain image " + std::to_string(index),
                               VK_ERROR_FORMAT_NOT_SUPPORTED);
    }
    return entry;
}

void PresentTarget::releaseImages()
{
    // The GPU must be idle and cached framebuffers already cleared, as render does before it calls
    // this.
    images_.clear();
    context_.gpu()->runGarbageCollection();
}

} // namespace orvane::render
