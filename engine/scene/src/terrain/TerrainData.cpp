/*
 * Samples square height grids and generates the noise for hills. heightAt blends the four samples
 * around a local position, and normalAt takes its slopes from four heightAt calls, so both accept
 * positions beyond the edge, which are clamped to it. vertex gives the exact grid points instead.
 * hillNoise is independent of any grid and depends only on its arguments.
 */
#include <orvane/scene/TerrainData.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include <glm/geometric.hpp>

#include "terrain/Lerp.h"

namespace orvane {
namespace {

using terrain::lerp;

// floor(value) as a 32-bit integer, saturated; not-a-number gives 0.
std::int32_t floorToInt32(float value)
{
    const float floored = std::floor(value);
    if (std::isnan(floored)) {
        return 0;
    }
    if (floored <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The int32 maximum has no exact float; 2147483648 is the next value up, and casting it would
    // be undefined.
    if (floored >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(floored);
}

// The lattice value of one corner hash, in [0, 1) with 24 bits.
float cornerValue(std::uint32_t hash)
{
    const std::uint32_t mixed = (hash ^ (hash >> 13)) * 1274126177u;
    return static_cast<float>((mixed ^ (mixed >> 16)) & 0xFFFFFFu) * 5.9604645e-8f;
}

// The quintic 6t^5 - 15t^4 + 10t^3 maps 0 to 0, 0.5 to 0.5 and 1 to 1. Its first and second
// derivatives vanish at both ends, so neighbouring noise cells join without a crease.
float fade(float t)
{
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}

// Grid coordinate of a local position, clamped to the grid; not-a-number lands on the far edge.
float gridCoordinate(float position, float size, float cell, std::int32_t resolution)
{
    const float grid = (position + size * 0.5f) / cell;
    return std::fmax(0.0f, std::fmin(grid, static_cast<float>(resolution - 1)));
}

} // namespace

float TerrainData::heightAt(float x, float z) const
{
    const float cell = size / static_cast<float>(resolution - 1);
    const float gx = gridCoordinate(x, size, cell, resolution);
    const float gz = gridCoordinate(z, size, cell, resolution);
    // The cell index stops at resolution - 2 so that the + 1 neighbours exist. With resolution 5,
    // the far edge has gx = 4, which gives ix = 3 and tx = 1, the last sample. Resolution must be
    // at least 2.
    const std::int32_t ix = std::min(static_cast<std::int32_t>(gx), resolution - 2);
    const std::int32_t iz = std::min(static_cast<std::int32_t>(gz), resolution - 2);
    const float tx = gx - static_cast<float>(ix);
    const float tz = gz - static_cast<float>(iz);
    const std::size_t row = static_cast<std::size_t>(iz) * static_cast<std::size_t>(resolution);
    const std::size_t nextRow = row + static_cast<std::size_t>(resolution);
    const auto column = static_cast<std::size_t>(ix);
    const float near = lerp(heights[row + column], heights[row + column + 1], tx);
    const float far = lerp(heights[nextRow + column], heights[nextRow + column + 1], tx);
    return lerp(near, far, tz);
}

// Central differences over one cell to each side. The vector is (-dh/dx, 1, -dh/dz) multiplied by
// 2 * cell, which avoids a division: with cell 1, left 0 and right 2 it is (-2, 2, 0), a 45 degree
// slope.
glm::vec3 TerrainData::normalAt(float x, float z) const
{
    const float cell = size / static_cast<float>(resolution - 1);
    const float right = heightAt(x + cell, z);
    const float left = heightAt(x - cell, z);
    const float front = heightAt(x, z + cell);
    const float back = heightAt(x, z - cell);
    return glm::normalize(glm::vec3(left - right, 2.0f * cell, back - front));
}

// The grid is centred on the local origin, so index 0 lies at -size / 2 and resolution - 1 at
// +size / 2. Indices are not checked and must be inside the grid.
glm::vec3 TerrainData::vertex(int ix, int iz) const
{
    const float cell = size / static_cast<float>(resolution - 1);
    const float half = size * 0.5f;
    const std::size_t index =
        static_cast<std::size_t>(iz) * static_cast<std::size_t>(resolution) + static_cast<std::size_t>(ix);
    return {static_cast<float>(ix) * cell - half, heights[index], static_cast<float>(iz) * cell - half};
}

// Weighted mean of five octaves of value noise, each 2.03 times finer and 0.45 times as strong as
// the one before. Dividing by the summed weights brings the result back to [0, 1).
float hillNoise(float x, float z, std::int32_t seed)
{
    float frequency = 1.0f;
    float amplitude = 1.0f;
    float sum = 0.0f;
    float weight = 0.0f;
    for (std::uint32_t octave = 0; octave < 5; ++octave) {
        const float px = x * frequency;
        const float pz = z * frequency;
        const std::int32_t cellX = floorToInt32(px);
        const std::int32_t cellZ = floorToInt32(pz);
        float fx = px - std::floor(px);
        float fz = pz - std::floor(pz);
        // Far from the origin (or for non-finite input) the fraction is meaningless.
        fx = fx >= 0.0f && fx <= 1.0f ? fx : 0.0f;
        fz = fz >= 0.0f && fz <= 1.0f ? fz : 0.0f;

        // Unsigned arithmetic wraps, so negative cells and seeds are fine. The hash is linear in
        // the cell, so a neighbouring corner is reached by adding one multiplier.
        const std::uint32_t hash = static_cast<std::uint32_t>(cellZ) * 668265263u +
                                   static_cast<std::uint32_t>(cellX) * 374761393u - octave * 704192269u -
                                   static_cast<std::uint32_t>(seed) * 2048144777u;
        const float g00 = cornerValue(hash);
        const float g10 = cornerValue(hash + 374761393u);
        const float g01 = cornerValue(hash + 668265263u);
        // The diagonal corner adds both multipliers: 374761393 + 668265263 = 1043026656.
        const float g11 = cornerValue(hash + 1043026656u);
        const float sx = fade(fx);
        const float sz = fade(fz);
        const float value = lerp(lerp(g00, g10, sx), lerp(g01, g11, sx), sz);

        sum += value * amplitude;
        weight += amplitude;
        frequency *= 2.03f;
        amplitude *= 0.45f;
    }
    // Rounding in the weighted mean must not reach 1.
    return std::min(sum / weight, 0.99999994f);
}

} // namespace orvane
