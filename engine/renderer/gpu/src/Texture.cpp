/*
 * Turns subresource sets and slices that may say "all" or "the rest" into concrete numbers for a
 * given texture description.
 */
#include <orvane/gpu/Texture.h>

#include <algorithm>

namespace orvane::gpu {

TextureSubresourceSet TextureSubresourceSet::resolve(const TextureDesc& desc) const
{
    TextureSubresourceSet result = *this;
    if (baseMipLevel >= desc.mipLevels || baseArraySlice >= desc.arraySize) {
        result.numMipLevels = 0;
        result.numArraySlices = 0;
        return result;
    }
    // Subtracting the base first avoids overflow in base + count: kAll from mip 3 of 10 gives 7.
    result.numMipLevels = std::min(numMipLevels, desc.mipLevels - baseMipLevel);
    result.numArraySlices = std::min(numArraySlices, desc.arraySize - baseArraySlice);
    return result;
}

bool TextureSubresourceSet::isEntireTexture(const TextureDesc& desc) const
{
    const TextureSubresourceSet resolved = resolve(desc);
    return resolved.baseMipLevel == 0 && resolved.baseArraySlice == 0 && resolved.numMipLevels == desc.mipLevels &&
           resolved.numArraySlices == desc.arraySize;
}

TextureSlice TextureSlice::resolve(const TextureDesc& desc) const
{
    TextureSlice result = *this;
    // Each level halves the size, down to 1. The shift is capped at 31 because shifting a 32-bit
    // value by 32 or more is undefined. Width 256 at mip 3 is 32, so kEntire from x = 8 gives 24;
    // explicit sizes pass through unchanged.
    const std::uint32_t mipWidth = std::max(desc.width >> std::min(mipLevel, 31u), 1u);
    const std::uint32_t mipHeight = std::max(desc.height >> std::min(mipLevel, 31u), 1u);
    const std::uint32_t mipDepth = std::max(desc.depth >> std::min(mipLevel, 31u), 1u);
    if (width == kEntire) {
        result.width = mipWidth > x ? mipWidth - x : 0;
    }
    if (height == kEntire) {
        result.height = mipHeight > y ? mipHeight - y : 0;
    }
    if (depth == kEntire) {
        result.depth = mipDepth > z ? mipDepth - z : 0;
    }
    return result;
}

} // namespace orvane::gpu
