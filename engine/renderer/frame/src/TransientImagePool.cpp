#include <orvane/frame/TransientImagePool.h>

#include <algorithm>
#include <string>

#include <orvane/gpu/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "UniqueGeneration.h"

namespace orvane::render {

TransientImagePool::TransientImagePool(gpu::IDevice* device, BindlessTable& bindless, PoolIndexing indexing)
    : device_(device),
      bindless_(bindless),
      registers_(indexing == PoolIndexing::EveryMode || bindless.mode() == rhi::BindlessMode::Full),
      generation_(newUniqueGeneration())
{
}

TransientImagePool::~TransientImagePool()
{
    clear();
}

const PooledImage& TransientImagePool::acquire(gpu::Format format, std::uint32_t width, std::uint32_t height,
                                               const char* name)
{
    for (std::size_t i = firstMaybeFree_; i < images_.size(); ++i) {
        PooledImage& image = *images_[i];
        if (image.inUse) {
            firstMaybeFree_ += firstMaybeFree_ == i ? 1 : 0;
            continue;
        }
        if (image.format == format && image.width == width && image.height == height) {
            image.inUse = true;
            firstMaybeFree_ += firstMaybeFree_ == i ? 1 : 0;
            return image;
        }
    }
    auto image = std::make_unique<PooledImage>();
    image->texture = createTexture(format, width, height, name);
    image->format = format;
    image->width = width;
    image->height = height;
    if (registers_) {
        image->bindlessIndex = registerTexture(image->texture);
    }
    image->inUse = true;
    generation_ = newUniqueGeneration();
    return *images_.emplace_back(std::move(image));
}

bool TransientImagePool::reacquire(const PooledImage& image)
{
    // The pool owns its records; callers see them read-only.
    PooledImage& record = const_cast<PooledImage&>(image);
    if (record.inUse) {
        return false;
    }
    record.inUse = true;
    return true;
}

gpu::TextureDesc pooledTextureDesc(gpu::Format format, std::uint32_t width, std::uint32_t height, const char* name)
{
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.dimension = gpu::TextureDimension::Texture2D;
    desc.debugName = name;
    desc.isShaderResource = true;
    desc.isRenderTarget = true;
    desc.useClearValue = true;
    desc.clearValue = gpu::Color(0.0f);
    desc.initialState = gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    return desc;
}

gpu::TextureHandle TransientImagePool::createTexture(gpu::Format format, std::uint32_t width, std::uint32_t height,
                                                     const char* name)
{
    gpu::TextureHandle texture = device_->createTexture(pooledTextureDesc(format, width, height, name));
    if (!texture) {
        throw rhi::VulkanError(std::string("could not create render target ") + name, VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    return texture;
}

std::uint32_t TransientImagePool::registerTexture(gpu::ITexture* texture)
{
    try {
        return bindless_.registerTexture(texture, gpu::Format::UNKNOWN);
    } catch (const rhi::VulkanError& error) {
        // Our own idle records may be what fills the table.
        if (error.result != VK_ERROR_OUT_OF_POOL_MEMORY || !releaseIdle()) {
            throw;
        }
    }
    return bindless_.registerTexture(texture, gpu::Format::UNKNOWN);
}

bool TransientImagePool::releaseIdle()
{
    const auto idle = std::stable_partition(images_.begin(), images_.end(),
                                            [](const std::unique_ptr<PooledImage>& image) { return image->inUse; });
    if (idle == images_.end()) {
        return false;
    }
    for (auto it = idle; it != images_.end(); ++it) {
        bindless_.releaseTexture((*it)->bindlessIndex);
    }
    images_.erase(idle, images_.end());
    firstMaybeFree_ = 0;
    generation_ = newUniqueGeneration();
    return true;
}

void TransientImagePool::beginFrame()
{
    firstMaybeFree_ = 0;
    const auto released = std::erase_if(images_, [&](const std::unique_ptr<PooledImage>& image) {
        if (image->inUse) {
            image->idleFrames = 0;
        } else if (++image->idleFrames > kTransientIdleFrames) {
            bindless_.releaseTexture(image->bindlessIndex);
            return true;
        }
        image->inUse = false;
        return false;
    });
    if (released != 0) {
        generation_ = newUniqueGeneration();
    }
}

void TransientImagePool::clear()
{
    for (const std::unique_ptr<PooledImage>& image : images_) {
        bindless_.releaseTexture(image->bindlessIndex);
    }
    images_.clear();
    firstMaybeFree_ = 0;
    generation_ = newUniqueGeneration();
}

} // namespace orvane::render
