/*
 * Holds one constant row of properties per format, and the lookup that reads it. The rows are
 * indexed directly by the numeric value of Format, so their order is part of the contract, and a
 * compile-time check rejects a table that breaks it. Lookups hand out references into the table,
 * which lives as long as the program and is never written, so threads can share it without
 * locking.
 */
#include <orvane/gpu/Format.h>

#include <array>
#include <cstddef>

namespace orvane::gpu {
namespace {

using K = FormatKind;

// Flags: channels r g b a, depth, stencil, signed, sRGB.
constexpr FormatInfo info(Format format, std::string_view name, std::uint8_t bytes, FormatKind kind, bool r, bool g,
                          bool b, bool a, bool depth = false, bool stencil = false, bool isSigned = false,
                          bool srgb = false)
{
    // The flags after alpha default to false, so a row spells them out only up to the last one it
    // sets: R16_FLOAT ends in false, false, true for no depth, no stencil, signed.
    return FormatInfo{format, name, bytes, 1, kind, r, g, b, a, depth, stencil, isSigned, srgb};
}

// The size comes from Format::COUNT, so surplus rows do not compile. A new format needs its row at
// the same position as its enumerator.
constexpr std::array<FormatInfo, std::size_t(Format::COUNT)> kFormats{{
    info(Format::UNKNOWN, "UNKNOWN", 0, K::Integer, false, false, false, false),
    info(Format::R8_UINT, "R8_UINT", 1, K::Integer, true, false, false, false),
    info(Format::R8_UNORM, "R8_UNORM", 1, K::Normalized, true, false, false, false),
    info(Format::RG8_UNORM, "RG8_UNORM", 2, K::Normalized, true, true, false, false),
    info(Format::R16_UINT, "R16_UINT", 2, K::Integer, true, false, false, false),
    info(Format::R16_UNORM, "R16_UNORM", 2, K::Normalized, true, false, false, false),
    info(Format::R16_FLOAT, "R16_FLOAT", 2, K::Float, true, false, false, false, false, false, true),
    info(Format::RG16_FLOAT, "RG16_FLOAT", 4, K::Float, true, true, false, false, false, false, true),
    info(Format::RGBA8_UNORM, "RGBA8_UNORM", 4, K::Normalized, true, true, true, true),
    info(Format::SRGBA8_UNORM, "SRGBA8_UNORM", 4, K::Normalized, true, true, true, true, false, false, false, true),
    info(Format::BGRA8_UNORM, "BGRA8_UNORM", 4, K::Normalized, true, true, true, true),
    info(Format::SBGRA8_UNORM, "SBGRA8_UNORM", 4, K::Normalized, true, true, true, true, false, false, false, true),
    info(Format::BGRX8_UNORM, "BGRX8_UNORM", 4, K::Normalized, true, true, true, false),
    info(Format::SBGRX8_UNORM, "SBGRX8_UNORM", 4, K::Normalized, true, true, true, false, false, false, false, true),
    info(Format::R10G10B10A2_UNORM, "R10G10B10A2_UNORM", 4, K::Normalized, true, true, true, true),
    info(Format::R11G11B10_FLOAT, "R11G11B10_FLOAT", 4, K::Float, true, true, true, false),
    info(Format::R32_UINT, "R32_UINT", 4, K::Integer, true, false, false, false),
    info(Format::R32_FLOAT, "R32_FLOAT", 4, K::Float, true, false, false, false, false, false, true),
    info(Format::RG32_FLOAT, "RG32_FLOAT", 8, K::Float, true, true, false, false, false, false, true),
    info(Format::RGB32_FLOAT, "RGB32_FLOAT", 12, K::Float, true, true, true, false, false, false, true),
    info(Format::RGBA16_UINT, "RGBA16_UINT", 8, K::Integer, true, true, true, true),
    info(Format::RGBA16_UNORM, "RGBA16_UNORM", 8, K::Normalized, true, true, true, true),
    info(Format::RGBA16_FLOAT, "RGBA16_FLOAT", 8, K::Float, true, true, true, true, false, false, true),
    info(Format::RGBA32_UINT, "RGBA32_UINT", 16, K::Integer, true, true, true, true),
    info(Format::RGBA32_FLOAT, "RGBA32_FLOAT", 16, K::Float, true, true, true, true, false, false, true),
    info(Format::D16, "D16", 2, K::DepthStencil, false, false, false, false, true),
    info(Format::D24S8, "D24S8", 4, K::DepthStencil, false, false, false, false, true, true),
    info(Format::D32, "D32", 4, K::DepthStencil, false, false, false, false, true),
    info(Format::D32S8, "D32S8", 8, K::DepthStencil, false, false, false, false, true, true),
}};

// Compares each row's own format with its index. If the R8_UNORM row were dropped, RG8_UNORM would
// sit at index 2 while its value is 3, and the build would stop.
constexpr bool tableInEnumOrder()
{
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        if (std::size_t(kFormats[i].format) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableInEnumOrder(), "the format table must follow the order of Format");

} // namespace

const FormatInfo& getFormatInfo(Format format)
{
    // Values from COUNT upwards, which a cast can produce, fall back to the UNKNOWN row, so
    // callers get a valid reference with a size of 0 bytes and no channels.
    const auto index = std::size_t(format);
    return index < kFormats.size() ? kFormats[index] : kFormats[0];
}

} // namespace orvane::gpu
