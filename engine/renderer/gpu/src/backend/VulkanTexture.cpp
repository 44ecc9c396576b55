/*
 * Creates GPU images, wraps images made elsewhere, and lays out buffers that stand in for textures
 * on the CPU side. All three paths share one check of the description, so they accept the same
 * sizes, mip counts and array shapes. A Texture makes its image views on demand and caches them
 * until it is destroyed. A StagingTexture is a single mapped buffer with one region per mip level
 * and array slice, computed once at creation. When a creation step fails, what was made before it
 * is destroyed and null is returned.
 */
#include "VulkanTexture.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <string>

#include <orvane/core/MathUtils.h>

#include "VulkanConversions.h"

namespace orvane::gpu::vulkan {
namespace {

constexpr std::uint64_t kStagingRowAlignment = 256;
constexpr std::uint64_t kStagingRegionAlignment = 512;

// Returns the reason a description is refused, or an empty string when it is accepted.
std::string describeProblem(const Context& context, const TextureDesc& desc)
{
    const FormatInfo& format = getFormatInfo(desc.format);
    // Length of the mip chain down to 1x1: 1024x512 gives bit_width(1024) = 11 levels, 1024 to 1.
    // A zero size gives 0 but is refused before the value is used.
    const std::uint32_t fullChain = std::bit_width(std::max(desc.width, desc.height));
    if (desc.format == Format::UNKNOWN || format.bytesPerBlock == 0) {
        return "no format";
    }
    if (desc.width == 0 || desc.height == 0 || desc.depth != 1) {
        return "size " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + "x" +
               std::to_string(desc.depth) + " is not a two-dimensional size";
    }
    if (desc.width > context.limits.maxImageDimension2D || desc.height > context.limits.maxImageDimension2D) {
        return "larger than " + std::to_string(context.limits.maxImageDimension2D) + " texels";
    }
    if (desc.mipLevels == 0 || desc.mipLevels > fullChain) {
        return std::to_string(desc.mipLevels) + " mip levels (1 to " + std::to_string(fullChain) + " possible)";
    }
    if (desc.sampleCount != 1) {
        return "multisampled textures are not supported";
    }
    const bool arrayFits = desc.arraySize >= 1 && desc.arraySize <= context.limits.maxImageArrayLayers;
    // A plain 2D texture must have exactly one slice, an array between 1 and the device limit. An
    // array of one slice is valid and stays an array; other dimensions are refused.
    if (desc.dimension == TextureDimension::Texture2D
            ? desc.arraySize != 1
            : desc.dimension != TextureDimension::Texture2DArray || !arrayFits) {
        return "dimension and array size " + std::to_string(desc.arraySize) + " do not match";
    }
    return {};
}

vk::ImageUsageFlags usageFor(const TextureDesc& desc)
{
    using U = vk::ImageUsageFlagBits;
    // Copies are allowed for every texture, whatever the description asks for, so uploads and
    // readbacks need no extra flag.
    vk::ImageUsageFlags usage = U::eTransferSrc | U::eTransferDst;
    if (desc.isShaderResource) {
        usage |= U::eSampled;
    }
    if (desc.isUAV) {
        usage |= U::eStorage;
    }
    if (desc.isRenderTarget) {
        // Vulkan has separate attachment usages for depth and colour, and the format decides which
        // one a render target gets.
        usage |= getFormatInfo(desc.format).hasDepth ? U::eDepthStencilAttachment : U::eColorAttachment;
    }
    return usage;
}

} // namespace

Texture::Texture(Context& context, const TextureDesc& textureDesc, vk::Image vkImage, const Allocation& allocation,
                 bool owned)
    : DeviceObject(context),
      desc(textureDesc),
      image(vkImage),
      aspect(aspectFlags(textureDesc.format)),
      state(desc, reinterpret_cast<std::uint64_t>(static_cast<VkImage>(vkImage)), !owned),
      allocation_(allocation),
      owned_(owned)
{
}

Texture::~Texture()
{
    // The views belong to this object even when the image does not, so they are destroyed in both
    // cases, and before the image they refer to.
    for (const View& view : views_) {
        context_.device.destroyImageView(view.view);
    }
    // A wrapped image stays with whoever created it, and it has no allocation here to free.
    if (owned_) {
        context_.device.destroyImage(image);
        freeMemory(context_, allocation_);
    }
}

vk::ImageSubresourceRange Texture::subresourceRange(TextureSubresourceSet set) const
{
    const TextureSubresourceSet resolved = set.resolve(desc);
    // Carries all aspects of the format, so a depth-stencil texture gets both; view narrows this
    // for sampling.
    return {aspect, resolved.baseMipLevel, resolved.numMipLevels, resolved.baseArraySlice, resolved.numArraySlices};
}

// The returned handle belongs to the texture and stays valid until the texture is destroyed;
// callers must not destroy it. A null handle means an error was reported, and nothing is cached,
// so a later call tries again.
vk::ImageView Texture::view(TextureSubresourceSet subresources, Format format, ViewUse use)
{
    // The image is created without the mutable-format flag, so a view must have the image's own
    // format. That is also why the cache key below has no format.
    if (format != Format::UNKNOWN && format != desc.format) {
        context_.error("texture '{}' of {} cannot be viewed as {}", desc.debugName, getFormatInfo(desc.format).name,
                       getFormatInfo(format).name);
        return {};
    }
    // Resolved before the lookup, so different ways of naming the same mips and slices share one
    // view.
    const TextureSubresourceSet set = subresources.resolve(desc);
    if (set.empty()) {
        context_.error("texture '{}': the view's subresources lie outside the texture", desc.debugName);
        return {};
    }
    // Held until the new view is stored; otherwise two threads could both miss the cache and
    // create the same view twice.
    std::lock_guard lock(viewsMutex_);
    for (const View& existing : views_) {
        if (existing.subresources == set && existing.use == use) {
            return existing.view;
        }
    }
    vk::ImageSubresourceRange range = subresourceRange(set);
    // A shader can read only one aspect through a view, so sampling a depth-stencil texture
    // selects depth. Other uses keep both aspects.
    if (use == ViewUse::Sampled && getFormatInfo(desc.format).hasDepth) {
        range.aspectMask = vk::ImageAspectFlagBits::eDepth;
    }
    // A sampled view must match the type declared in the shader, so it follows the texture's
    // dimension, not the slice count. For one slice of a six-slice array, sampling gets an
    // e2DArray view with one layer, while other uses get a plain e2D view.
    const bool array =
        use == ViewUse::Sampled ? desc.dimension == TextureDimension::Texture2DArray : set.numArraySlices > 1;
    const vk::ImageViewCreateInfo info({}, image, array ? vk::ImageViewType::e2DArray : vk::ImageViewType::e2D,
                                       toVkFormat(desc.format), {}, range);
    vk::ImageView view;
    const vk::Result result = context_.device.createImageView(&info, nullptr, &view);
    if (result != vk::Result::eSuccess) {
        context_.error("could not create a view of texture '{}': {}", desc.debugName, resultName(result));
        return {};
    }
    context_.setName(view, desc.debugName);
    views_.push_back({set, use, view});
    return view;
}

RefCountPtr<Texture> createTexture(Context& context, const TextureDesc& desc)
{
    if (const std::string problem = describeProblem(context, desc); !problem.empty()) {
        context.error("could not create texture '{}': {}", desc.debugName, problem);
        return nullptr;
    }
    const vk::Format format = toVkFormat(desc.format);
    const vk::ImageUsageFlags usage = usageFor(desc);
    vk::ImageFormatProperties properties;
    // Asked first because creating an image with an unsupported combination is invalid in Vulkan,
    // not an error it must return. The type, tiling, usage and flags must match those in the
    // create info below.
    vk::Result result = context.physical.getImageFormatProperties(format, vk::ImageType::e2D, vk::ImageTiling::eOptimal,
                                                                  usage, {}, &properties);
    if (result != vk::Result::eSuccess) {
        context.error("could not create texture '{}': the GPU cannot use {} for this usage", desc.debugName,
                      getFormatInfo(desc.format).name);
        return nullptr;
    }

    // The image starts in the undefined layout with undefined contents, so it needs a layout
    // transition before its first use.
    const vk::ImageCreateInfo info({}, vk::ImageType::e2D, format, vk::Extent3D(desc.width, desc.height, 1),
                                   desc.mipLevels, desc.arraySize, vk::SampleCountFlagBits::e1,
                                   vk::ImageTiling::eOptimal, usage, vk::SharingMode::eExclusive, {}, {},
                                   vk::ImageLayout::eUndefined);
    vk::Image image;
    result = context.device.createImage(&info, nullptr, &image);
    if (result != vk::Result::eSuccess) {
        context.error("could not create texture '{}': {}", desc.debugName, resultName(result));
        return nullptr;
    }
    const Allocation allocation = allocateMemory(context, context.device.getImageMemoryRequirements(image),
                                                 CpuAccessMode::NoAccess, "texture '" + desc.debugName + "'");
    // From here on each failure has to undo the earlier steps by hand, since the handles are plain
    // values until the Texture object takes them over.
    if (!allocation.memory) {
        context.device.destroyImage(image);
        return nullptr;
    }
    result = resultOf([&] { context.device.bindImageMemory(image, allocation.memory, 0); });
    if (result != vk::Result::eSuccess) {
        context.error("could not bind the memory of texture '{}': {}", desc.debugName, resultName(result));
        // The image goes before the memory it was to be bound to.
        context.device.destroyImage(image);
        freeMemory(context, allocation);
        return nullptr;
    }
    context.setName(image, desc.debugName);
    return makeObject<Texture>(context, desc, image, allocation, true);
}

// The image's real size, format and usage cannot be queried from Vulkan, so the description is
// taken at its word and must match. The image has to stay alive for as long as the returned
// texture uses it.
RefCountPtr<Texture> wrapNativeTexture(Context& context, VkImage image, const TextureDesc& desc)
{
    if (image == VK_NULL_HANDLE) {
        context.error("could not wrap texture '{}': the image is null", desc.debugName);
        return nullptr;
    }
    if (const std::string problem = describeProblem(context, desc); !problem.empty()) {
        context.error("could not wrap texture '{}': {}", desc.debugName, problem);
        return nullptr;
    }
    context.setName(vk::Image(image), desc.debugName);
    return makeObject<Texture>(context, desc, vk::Image(image), Allocation{}, false);
}

StagingTexture::StagingTexture(Context& context, const TextureDesc& textureDesc, CpuAccessMode cpuAccess,
                               vk::Buffer vkBuffer, const Allocation& allocation, std::vector<StagingRegion> regions)
    : DeviceObject(context),
      desc(textureDesc),
      access(cpuAccess),
      buffer(vkBuffer),
      mapped(allocation.mapped),
      state{cpuAccess == CpuAccessMode::Read ? ResourceStates::CopyDest : ResourceStates::CopySource, true,
            &desc.debugName, reinterpret_cast<std::uint64_t>(static_cast<VkBuffer>(vkBuffer))},
      allocation_(allocation),
      regions_(std::move(regions))
{
}

StagingTexture::~StagingTexture()
{
    context_.device.destroyBuffer(buffer);
    freeMemory(context_, allocation_);
}

const StagingRegion* StagingTexture::region(std::uint32_t mipLevel, std::uint32_t arraySlice) const
{
    if (mipLevel >= desc.mipLevels || arraySlice >= desc.arraySize) {
        return nullptr;
    }
    // Same order as the loop in createStagingTexture: all mips of slice 0, then slice 1. With 3
    // mip levels, mip 1 of slice 2 is entry 1 + 2 * 3 = 7.
    return &regions_[mipLevel + arraySlice * desc.mipLevels];
}

bool isCopyableFormat(Format format)
{
    const FormatInfo& info = getFormatInfo(format);
    // Copies between buffers and images handle depth and stencil as separate aspects, so one
    // region cannot hold a format with stencil. Depth-only formats pass.
    return info.bytesPerBlock != 0 && !info.hasStencil;
}

RefCountPtr<StagingTexture> createStagingTexture(Context& context, const TextureDesc& desc, CpuAccessMode access)
{
    if (access == CpuAccessMode::NoAccess) {
        context.error("could not create staging texture '{}': it needs CPU read or write access", desc.debugName);
        return nullptr;
    }
    if (const std::string problem = describeProblem(context, desc); !problem.empty()) {
        context.error("could not create staging texture '{}': {}", desc.debugName, problem);
        return nullptr;
    }
    const FormatInfo& format = getFormatInfo(desc.format);
    if (!isCopyableFormat(desc.format)) {
        context.error("could not create staging texture '{}': {} cannot be copied to or from a buffer", desc.debugName,
                      format.name);
        return nullptr;
    }
    // Offsets and pitches must also be whole numbers of texel blocks. For 12-byte blocks the least
    // common multiple with 256 is 768, since 256 is not divisible by 12.
    const std::uint64_t rowAlignment = std::lcm(kStagingRowAlignment, std::uint64_t(format.bytesPerBlock));
    const std::uint64_t regionAlignment = std::lcm(kStagingRegionAlignment, std::uint64_t(format.bytesPerBlock));
    std::vector<StagingRegion> regions;
    std::uint64_t size = 0;
    for (std::uint32_t slice = 0; slice < desc.arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
            // Small mips stop at one texel: mip 2 of an 8x2 texture is 2x1, not 2x0.
            const std::uint64_t width = std::max(desc.width >> mip, 1u);
            const std::uint64_t height = std::max(desc.height >> mip, 1u);
            // Rounds up to whole blocks: 10 texels with a block size of 4 need 3 blocks.
            const std::uint64_t blocksWide = (width + format.blockSize - 1) / format.blockSize;
            const std::uint64_t blocksHigh = (height + format.blockSize - 1) / format.blockSize;
            StagingRegion region;
            // For 100x50 texels of 4 bytes, mip 0 has a 512-byte pitch and takes 25600 bytes. Mip
            // 1 starts at 25600 with a 256-byte pitch and ends at 32000, so mip 2 starts at 32256.
            region.offset = alignUp(size, regionAlignment);
            region.rowPitch = alignUp(blocksWide * format.bytesPerBlock, rowAlignment);
            region.depthPitch = region.rowPitch * blocksHigh;
            region.size = region.depthPitch;
            size = region.offset + region.size;
            regions.push_back(region);
        }
    }

    using U = vk::BufferUsageFlagBits;
    const vk::BufferCreateInfo info({}, size, U::eTransferSrc | U::eTransferDst);
    vk::Buffer buffer;
    const vk::Result result = context.device.createBuffer(&info, nullptr, &buffer);
    if (result != vk::Result::eSuccess) {
        context.error("could not create staging texture '{}': {}", desc.debugName, resultName(result));
        return nullptr;
    }
    const Allocation allocation = allocateMemory(context, context.device.getBufferMemoryRequirements(buffer), access,
                                                 "staging texture '" + desc.debugName + "'");
    // The order matters: binding is tried only when there is memory to bind.
    if (!allocation.memory ||
        resultOf([&] { context.device.bindBufferMemory(buffer, allocation.memory, 0); }) != vk::Result::eSuccess) {
        if (allocation.memory) {
            context.error("could not bind the memory of staging texture '{}'", desc.debugName);
        }
        context.device.destroyBuffer(buffer);
        freeMemory(context, allocation);
        return nullptr;
    }
    context.setName(buffer, desc.debugName);
    return makeObject<StagingTexture>(context, desc, access, buffer, allocation, std::move(regions));
}

} // namespace orvane::gpu::vulkan
