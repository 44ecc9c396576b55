#pragma once

// The triangle layout of terrain and water grids: two counter-clockwise (seen from
// +Y) triangles per cell of a square grid, vertices in row-then-column order.

#include <cstdint>
#include <vector>

namespace orvane::terrain {

// Appends 6 * (samplesPerSide - 1)² indices, each plus `base`.
inline void appendGridIndices(std::vector<std::uint32_t>& indices, std::uint32_t samplesPerSide, std::uint32_t base)
{
    for (std::uint32_t iz = 0; iz + 1 < samplesPerSide; ++iz) {
        for (std::uint32_t ix = 0; ix + 1 < samplesPerSide; ++ix) {
            const std::uint32_t i = base + iz * samplesPerSide + ix;
            indices.insert(indices.end(),
                           {i, i + samplesPerSide, i + 1, i + 1, i + samplesPerSide, i + samplesPerSide + 1});
        }
    }
}

} // namespace orvane::terrain
