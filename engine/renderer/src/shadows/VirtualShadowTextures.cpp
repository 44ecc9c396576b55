/*
 * Creates two GPU images as a pair, enters them in the bindless table and gives their indices back
 * on destruction. The constructor makes nothing: ensure() has to run before pool() or pageTable()
 * refer to a registered image, and it can be called every frame because it returns at once when
 * the pool exists. Both handles are checked before either member is assigned, so a refused
 * creation leaves the object as it was.
 */
#include "shadows/VirtualShadowTextures.h"

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/Device.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/VulkanError.h>

#include "shadows/VirtualShadowMap.h"

namespace orvane::render {
namespace {

// Kept in the state the graph's own images keep; the pool is a depth target cleared
// to the far depth, the page table only copied into.
gpu::TextureDesc virtualShadowTextureDesc(const char* name, std::uint32_t width, std::uint32_t height,
                                          gpu::Format format, bool renderTarget)
{
    gpu::TextureDesc desc = pooledTextureDesc(format, width, height, name);
    desc.isRenderTarget = renderTarget;
    desc.useClearValue = renderTarget;
    // Set for both images, but useClearValue is on for the render target only.
    desc.clearValue = gpu::Color(1.0f);
    return desc;
}

} // namespace

VirtualShadowTextures::~VirtualShadowTextures()
{
    BindlessTable& bindless = context_.bindless();
    for (const BindlessTexture* texture : {&pool_, &pageTable_}) {
        // An index that is still invalid was never registered, as when ensure() did not run, so
        // there is nothing to release.
        if (texture->bindlessIndex != kInvalidBindlessIndex) {
            bindless.releaseTexture(texture->bindlessIndex);
        }
    }
}

void VirtualShadowTextures::ensure()
{
    if (pool_.texture) {
        return;
    }
    gpu::IDevice* device = context_.gpu();
    gpu::TextureHandle pool = device->createTexture(virtualShadowTextureDesc(
        "VirtualShadowPool", VirtualShadowMap::poolSize(), VirtualShadowMap::poolSize(), context_.depthFormat(), true));
    gpu::TextureHandle pageTable = device->createTexture(virtualShadowTextureDesc(
        "VirtualShadowPageTable", kVsmPageTableWidth, kVsmPageTableHeight, gpu::Format::RGBA32_FLOAT, false));
    if (!pool || !pageTable) {
        throw rhi::VulkanError("could not create the virtual shadow map", VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    // Each descriptor takes its texture's own format.
    BindlessTable& bindless = context_.bindless();
    pool_ = {pool, bindless.registerTexture(pool.get(), gpu::Format::UNKNOWN)};
    pageTable_ = {pageTable, bindless.registerTexture(pageTable.get(), gpu::Format::UNKNOWN)};
}

} // namespace orvane::render
