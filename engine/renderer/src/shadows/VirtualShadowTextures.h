#pragma once

// The virtual shadow map's persistent images in the bindless table: the page pool (a
// depth target cleared to the far depth) and the page table (only copied into), made
// on the first frame that uses them and kept until the scene renderer goes.

#include <orvane/frame/RGImage.h>
#include <orvane/render/Fwd.h>

namespace orvane::render {

class VirtualShadowTextures {
public:
    explicit VirtualShadowTextures(RenderContext& context) : context_(context) {}
    ~VirtualShadowTextures();
    VirtualShadowTextures(const VirtualShadowTextures&) = delete;
    VirtualShadowTextures& operator=(const VirtualShadowTextures&) = delete;

    // Makes both on the first call; throws rhi::VulkanError "could not create the
    // virtual shadow map" (VK_ERROR_OUT_OF_DEVICE_MEMORY) when the device refuses
    // either, and tries again on the next call.
    void ensure();
    const BindlessTexture& pool() const { return pool_; }
    const BindlessTexture& pageTable() const { return pageTable_; }

private:
    RenderContext& context_;
    BindlessTexture pool_;
    BindlessTexture pageTable_;
};

} // namespace orvane::render
