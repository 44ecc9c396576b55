#pragma once

// Textures (GPU images) and staging textures (CPU-visible copies of a texture's
// layout, for uploads and readbacks), with the records that describe them and pick
// parts of them. A texture's description never changes after creation. Textures
// are created by IDevice and destroyed when their last reference goes; a command
// list that used one keeps it alive until its submission has completed. The
// description records are plain data.

#include <cstdint>
#include <string>

#include <orvane/gpu/Export.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/ResourceStates.h>

namespace orvane::gpu {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr explicit Color(float value) : r(value), g(value), b(value), a(value) {}
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

enum class TextureDimension : std::uint8_t {
    Unknown,
    Texture2D,
    Texture2DArray,
};

struct TextureDesc {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 1;
    std::uint32_t arraySize = 1;
    std::uint32_t mipLevels = 1;
    std::uint32_t sampleCount = 1;
    Format format = Format::UNKNOWN;
    TextureDimension dimension = TextureDimension::Texture2D;
    std::string debugName;

    bool isShaderResource = true;
    bool isRenderTarget = false; // colour or depth attachment, by the format
    bool isUAV = false;

    // The value the texture is usually cleared to. Kept with the description for
    // callers; Vulkan images have no optimised clear value, so creation ignores it.
    bool useClearValue = false;
    Color clearValue;

    // With keepInitialState, every command list finds the texture in initialState
    // and leaves it there when it is closed. Without it, a list must declare the
    // state with beginTrackingTextureState before the first use.
    ResourceStates initialState = ResourceStates::Unknown;
    bool keepInitialState = false;
};

// A set of mip levels and array slices; the counts are clamped to the texture.
struct TextureSubresourceSet {
    static constexpr std::uint32_t kAll = ~0u;

    std::uint32_t baseMipLevel = 0;
    std::uint32_t numMipLevels = 1;
    std::uint32_t baseArraySlice = 0;
    std::uint32_t numArraySlices = 1;

    constexpr TextureSubresourceSet() = default;
    constexpr TextureSubresourceSet(std::uint32_t baseMip, std::uint32_t mipCount, std::uint32_t baseSlice,
                                    std::uint32_t sliceCount)
        : baseMipLevel(baseMip),
          numMipLevels(mipCount),
          baseArraySlice(baseSlice),
          numArraySlices(sliceCount)
    {
    }

    // The set restricted to what `desc` has: counts clamped, nothing left when a
    // base lies outside.
    ORVANE_GPU_API TextureSubresourceSet resolve(const TextureDesc& desc) const;
    ORVANE_GPU_API bool isEntireTexture(const TextureDesc& desc) const;
    bool empty() const { return numMipLevels == 0 || numArraySlices == 0; }
    friend constexpr bool operator==(const TextureSubresourceSet&, const TextureSubresourceSet&) = default;
};

inline constexpr TextureSubresourceSet AllSubresources{0, TextureSubresourceSet::kAll, 0, TextureSubresourceSet::kAll};

// A region of one mip level of one array slice. A width, height or depth of kEntire
// reaches to the end of the mip level.
struct TextureSlice {
    static constexpr std::uint32_t kEntire = ~0u;

    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    std::uint32_t width = kEntire;
    std::uint32_t height = kEntire;
    std::uint32_t depth = kEntire;
    std::uint32_t mipLevel = 0;
    std::uint32_t arraySlice = 0;

    // The slice with kEntire replaced by the rest of the mip level of `desc`.
    ORVANE_GPU_API TextureSlice resolve(const TextureDesc& desc) const;
};

class ITexture : public IResource {
public:
    virtual const TextureDesc& getDesc() const = 0;
};

// A linear CPU-visible buffer laid out as the texture's subresources, each with its
// own row pitch. Only copies between it and a texture and mapping reach it.
class IStagingTexture : public IResource {
public:
    virtual const TextureDesc& getDesc() const = 0;
};

using TextureHandle = RefCountPtr<ITexture>;
using StagingTextureHandle = RefCountPtr<IStagingTexture>;

} // namespace orvane::gpu
