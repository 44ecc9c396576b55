#pragma once

// The units byte counts are shown in, in one place: mebibytes (2^20 bytes, "MiB") for
// memory and downloads, and decimal megabytes (10^6 bytes, "MB") for package sizes.
// The conversions give the exact quotient as a double (no rounding to whole units);
// negative counts stay negative. Constexpr and pure; any thread.

#include <concepts>
#include <cstdint>

namespace orvane {

inline constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMegabyte = 1'000'000;

template <std::integral Bytes>
constexpr double inMebibytes(Bytes bytes)
{
    return static_cast<double>(bytes) / static_cast<double>(kMebibyte);
}

template <std::integral Bytes>
constexpr double inMegabytes(Bytes bytes)
{
    return static_cast<double>(bytes) / static_cast<double>(kMegabyte);
}

} // namespace orvane
