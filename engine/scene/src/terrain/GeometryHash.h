#pragma once

// The running hash behind terrain and foliage keys. Keys must not change between
// runs or builds (caches compare them), so every input enters in a fixed form:
// floats as their bit pattern, int32 sign-extended, strings as 64-bit FNV-1a,
// matrices as 16 floats column by column.

#include <bit>
#include <cstdint>
#include <string_view>

#include <glm/mat4x4.hpp>

#include <orvane/core/Fnv1a.h>

namespace orvane::terrain {

inline std::uint64_t hashCombine(std::uint64_t hash, std::uint64_t value)
{
    return (hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2))) * 0xff51afd7ed558ccdULL;
}

inline std::uint64_t hashCombine(std::uint64_t hash, float value)
{
    return hashCombine(hash, std::uint64_t{std::bit_cast<std::uint32_t>(value)});
}

inline std::uint64_t hashCombine(std::uint64_t hash, std::int32_t value)
{
    return hashCombine(hash, static_cast<std::uint64_t>(std::int64_t{value}));
}

inline std::uint64_t hashCombine(std::uint64_t hash, std::string_view text)
{
    return hashCombine(hash, fnv1a(text));
}

inline std::uint64_t hashCombine(std::uint64_t hash, const glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            hash = hashCombine(hash, matrix[column][row]);
        }
    }
    return hash;
}

} // namespace orvane::terrain
