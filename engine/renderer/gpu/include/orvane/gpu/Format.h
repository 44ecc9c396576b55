#pragma once

// The pixel and element formats of textures, buffers and vertex attributes, and
// what is known about each: size of a block, channels, depth and stencil, sRGB
// encoding. Plain data; getFormatInfo may be called from any thread.

#include <cstdint>
#include <string_view>

#include <orvane/gpu/Export.h>

namespace orvane::gpu {

// Channel order in the name is the order in memory; "S" before a colour name means
// sRGB-encoded colour, "X" an unused channel. D32 is 32-bit float depth, D32S8 the
// same with 8-bit stencil.
enum class Format : std::uint8_t {
    UNKNOWN,
    R8_UINT,
    R8_UNORM,
    RG8_UNORM,
    R16_UINT,
    R16_UNORM,
    R16_FLOAT,
    RG16_FLOAT,
    RGBA8_UNORM,
    SRGBA8_UNORM,
    BGRA8_UNORM,
    SBGRA8_UNORM,
    BGRX8_UNORM,
    SBGRX8_UNORM,
    R10G10B10A2_UNORM,
    R11G11B10_FLOAT,
    R32_UINT,
    R32_FLOAT,
    RG32_FLOAT,
    RGB32_FLOAT,
    RGBA16_UINT,
    RGBA16_UNORM,
    RGBA16_FLOAT,
    RGBA32_UINT,
    RGBA32_FLOAT,
    D16,
    D24S8,
    D32,
    D32S8,
    COUNT,
};

enum class FormatKind : std::uint8_t {
    Integer,
    Normalized,
    Float,
    DepthStencil,
};

struct FormatInfo {
    Format format = Format::UNKNOWN;
    std::string_view name;
    std::uint8_t bytesPerBlock = 0; // 0 for UNKNOWN
    std::uint8_t blockSize = 1; // texels per block side; 1 for every format above
    FormatKind kind = FormatKind::Integer;
    bool hasRed = false;
    bool hasGreen = false;
    bool hasBlue = false;
    bool hasAlpha = false;
    bool hasDepth = false;
    bool hasStencil = false;
    bool isSigned = false;
    bool isSRGB = false;
};

// The entry of `format`; values outside the enumeration read as UNKNOWN.
ORVANE_GPU_API const FormatInfo& getFormatInfo(Format format);

// What the device can do with a format (IDevice::queryFormatSupport), as bits; an
// empty set is FormatSupport{}.
enum class FormatSupport : std::uint32_t {
    Texture = 1u << 0, // optimal-tiling images can be created, copied and cleared
    ShaderLoad = 1u << 1, // sampled images
    ShaderSample = 1u << 2, // sampled with linear filtering
    RenderTarget = 1u << 3,
    Blendable = 1u << 4,
    DepthStencil = 1u << 5,
    ShaderUavStore = 1u << 6, // storage images
    VertexBuffer = 1u << 7,
    IndexBuffer = 1u << 8,
    Blit = 1u << 9, // source and destination of scaled copies (ICommandList::blitTexture)
};

constexpr FormatSupport operator|(FormatSupport a, FormatSupport b)
{
    return FormatSupport(std::uint32_t(a) | std::uint32_t(b));
}
constexpr FormatSupport operator&(FormatSupport a, FormatSupport b)
{
    return FormatSupport(std::uint32_t(a) & std::uint32_t(b));
}
constexpr FormatSupport& operator|=(FormatSupport& a, FormatSupport b)
{
    return a = a | b;
}
// True when every bit of `wanted` is in `supported`.
constexpr bool supports(FormatSupport supported, FormatSupport wanted)
{
    return (supported & wanted) == wanted;
}

} // namespace orvane::gpu
