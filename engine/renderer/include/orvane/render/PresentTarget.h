#pragma once

// One window's place to present: its swapchain (rhi::Swapchain), the window's size
// in pixels and the swapchain images wrapped as textures on first use. The renderer
// recreates the swapchain at the start of the next frame after the target turned
// dirty: a new size or present policy, or a swapchain that no longer fits. The
// surface stays the caller's and must outlive the target.
//
// Construction throws what the swapchain throws (rhi::UnsupportedHardwareError when
// the device cannot present to the surface). Destroy the target before the renderer
// and the render context; destruction waits for the GPU. Used from the thread that
// renders the window.

#include <cstdint>
#include <memory>
#include <vector>

#include <orvane/gpu/Texture.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>
#include <orvane/rhi/PresentPolicy.h>
#include <orvane/rhi/Swapchain.h>

namespace orvane::render {

class ORVANE_RENDERER_API PresentTarget {
public:
    PresentTarget(RenderContext& context, VkSurfaceKHR surface, VkExtent2D size, rhi::PresentPolicy policy);
    ~PresentTarget();

    PresentTarget(const PresentTarget&) = delete;
    PresentTarget& operator=(const PresentTarget&) = delete;

    // Marks the target dirty when the size differs from the last one given.
    void resize(VkExtent2D size);
    // Marks the target dirty when the policy differs from the swapchain's; the new
    // policy applies at the next recreation.
    void setPolicy(rhi::PresentPolicy policy);

    rhi::Swapchain& swapchain() const { return *swapchain_; }
    VkExtent2D size() const { return extent_; }
    bool dirty() const { return dirty_; }

private:
    friend class Renderer;

    // The texture of swapchain image `index`, wrapped on first use.
    gpu::ITexture* image(std::uint32_t index);
    void releaseImages();

    RenderContext& context_;
    std::unique_ptr<rhi::Swapchain> swapchain_;
    std::vector<gpu::TextureHandle> images_;
    VkExtent2D extent_;
    bool dirty_ = false;
};

} // namespace orvane::render
