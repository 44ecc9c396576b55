/*
 * Sorts lights into screen tiles, all in one flat array of 32-bit words: an offset and a count for
 * each tile, then the light indices the offsets point to. lightTileRect projects the box around a
 * light's sphere to a tile rectangle, and buildLightGrid walks the rectangles twice, first to
 * count and then to write. Offsets are measured from the start of the array, header included.
 */
#include <orvane/render/LightGrid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace orvane::render {
namespace {

// Inclusive tile range of one light.
struct LightTileRect {
    // The defaults make an empty rectangle, since 1 > 0, so returning {} means that the light
    // touches no tile.
    std::uint32_t x0 = 1;
    std::uint32_t y0 = 1;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;

    bool empty() const { return x0 > x1 || y0 > y1; }
};

// Rounds up, so a partly covered edge gets its own tile: with 16-pixel tiles, 1920 pixels give 120
// tiles and 1921 give 121.
std::uint32_t tileCountFor(std::uint32_t pixels, std::uint32_t tileSize)
{
    // Unsigned arithmetic as the shaders compute it: 0 pixels wraps to tileSize - 1,
    // which still divides to 0 and then counts as one tile.
    const std::uint32_t tiles = (pixels - 1u + tileSize) / tileSize;
    return std::max(tiles, 1u);
}

// Clamps before converting, because a float outside the integer's range has no defined conversion.
// With 120 tiles of 16 pixels, pixel 100 gives tile 6 and pixel 1920 gives 119.
std::uint32_t tileIndexFor(float pixel, std::uint32_t tileSize, std::uint32_t tiles)
{
    const float tile = std::clamp(pixel / static_cast<float>(tileSize), 0.0f, static_cast<float>(tiles - 1));
    return static_cast<std::uint32_t>(tile);
}

LightTileRect lightTileRect(const GpuLight& light, const glm::mat4& view, const glm::mat4& projection, float nearPlane,
                            std::uint32_t width, std::uint32_t height, std::uint32_t tileSize, std::uint32_t tilesX,
                            std::uint32_t tilesY)
{
    const float range = light.positionRange.w;
    // View space looks down negative z, so a sphere whose farthest point, p.z - range, is still
    // above 0 lies wholly behind the camera.
    const glm::vec4 p = view * glm::vec4(glm::vec3(light.positionRange), 1.0f);
    // NaN fails every comparison below and would reach the integer conversion.
    if (!(range > 0.0f) || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) || p.z - range > 0.0f) {
        return {};
    }
    // Part of the box is nearer than the near plane, where dividing by -cz could hit zero or flip
    // signs, so the light gets every tile. With a near plane of 0.1 and a range of 5 this holds
    // for p.z above -5.1.
    if (p.z + range > -nearPlane) {
        return {0, 0, tilesX - 1, tilesY - 1};
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    // The three low bits of the corner number choose the side in x, y and z. The box is larger
    // than the sphere, so the rectangle leans towards too many tiles.
    for (int corner = 0; corner < 8; ++corner) {
        const float cx = p.x + ((corner & 1) != 0 ? range : -range);
        const float cy = p.y + ((corner & 2) != 0 ? range : -range);
        const float cz = p.z + ((corner & 4) != 0 ? range : -range);
        // Divides by the view depth and maps -1..1 to pixels: with a scale of 1, cx 2, cz -4 and a
        // width of 800, the result is 600. Only the diagonal terms are used, so the projection is
        // taken to be centred.
        const float sx = (((cx * projection[0][0]) / -cz) * 0.5f + 0.5f) * w;
        const float sy = (((cy * projection[1][1]) / -cz) * 0.5f + 0.5f) * h;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    if (std::isnan(minX) || std::isnan(minY) || std::isnan(maxX) || std::isnan(maxY) || maxX < 0.0f || maxY < 0.0f ||
        minX >= w || minY >= h) {
        return {};
    }
    return {tileIndexFor(minX, tileSize, tilesX), tileIndexFor(minY, tileSize, tilesY),
            tileIndexFor(maxX, tileSize, tilesX), tileIndexFor(maxY, tileSize, tilesY)};
}

} // namespace

LightGrid buildLightGrid(const std::vector<GpuLight>& lights, const glm::mat4& view, const glm::mat4& projection,
                         std::uint32_t width, std::uint32_t height, std::uint32_t tileSize)
{
    LightGrid grid;
    grid.tileSize = std::max(tileSize, 1u);
    grid.tilesX = tileCountFor(width, grid.tileSize);
    grid.tilesY = tileCountFor(height, grid.tileSize);
    const std::size_t tiles = static_cast<std::size_t>(grid.tilesX) * grid.tilesY;
    // Dividing the limit avoids overflow in the check itself; the header alone needs two words per
    // tile.
    if (tiles > grid.data.max_size() / 4) {
        throw std::length_error("light grid: too many tiles");
    }
    // This entry is the near distance in a reversed-depth projection with an infinite far plane;
    // the near test in lightTileRect relies on that form.
    const float nearPlane = projection[3][2];

    std::vector<std::pair<std::uint32_t, LightTileRect>> touching;
    touching.reserve(lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const LightTileRect rect = lightTileRect(lights[i], view, projection, nearPlane, width, height, grid.tileSize,
                                                 grid.tilesX, grid.tilesY);
        if (!rect.empty()) {
            touching.emplace_back(static_cast<std::uint32_t>(i), rect);
        }
    }

    // Count into the header's count slots, turn the counts into offsets, then fill:
    // one allocation of the final size and no per-tile containers.
    grid.data.assign(2 * tiles, 0u);
    for (const auto& [index, rect] : touching) {
        for (std::uint32_t y = rect.y0; y <= rect.y1; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * grid.tilesX;
            for (std::uint32_t x = rect.x0; x <= rect.x1; ++x) {
                ++grid.data[2 * (row + x) + 1];
            }
        }
    }
    // Indices start right after the header. Three tiles with counts 2, 0 and 1 get offsets 6, 8
    // and 8, and the array ends at 9 words.
    std::size_t offset = 2 * tiles;
    for (std::size_t t = 0; t < tiles; ++t) {
        const std::uint32_t count = grid.data[2 * t + 1];
        if (offset > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("light grid: more entries than a 32-bit offset reaches");
        }
        grid.data[2 * t] = static_cast<std::uint32_t>(offset);
        // The count goes back to 0 because the fill pass uses it as its write position.
        grid.data[2 * t + 1] = 0;
        offset += count;
    }
    grid.data.resize(offset, 0u);
    for (const auto& [index, rect] : touching) {
        for (std::uint32_t y = rect.y0; y <= rect.y1; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * grid.tilesX;
            for (std::uint32_t x = rect.x0; x <= rect.x1; ++x) {
                const std::size_t t = row + x;
                // Offset plus running count is the tile's next free slot. The rectangles are the
                // same as in the counting pass, so each tile ends exactly at its counted size,
                // with its light indices ascending.
                grid.data[grid.data[2 * t] + grid.data[2 * t + 1]] = index;
                ++grid.data[2 * t + 1];
            }
        }
    }
    return grid;
}

} // namespace orvane::render
