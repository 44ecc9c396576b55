#pragma once

// 64-bit FNV-1a: the engine's hash for identifiers and type names. Constexpr, so
// keys computed from it agree between libraries and can be built at compile time.

#include <cstdint>
#include <string_view>

namespace orvane {

inline constexpr std::uint64_t kFnv1aOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnv1aPrime = 0x100000001b3ULL;

// Folds one byte into a running hash.
constexpr std::uint64_t fnv1aStep(std::uint64_t hash, std::uint8_t byte)
{
    return (hash ^ byte) * kFnv1aPrime;
}

constexpr std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t hash = kFnv1aOffsetBasis;
    for (const char c : text) {
        hash = fnv1aStep(hash, static_cast<std::uint8_t>(c));
    }
    return hash;
}

} // namespace orvane
