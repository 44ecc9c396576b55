#pragma once

// The frame's point and spot lights sorted into square screen tiles, so that a
// shader reads only the lights whose range can reach a pixel's tile. Built on the
// CPU once per frame and uploaded as it stands.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include <orvane/frame/GpuLight.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

// `data` holds, for T = tilesX * tilesY tiles (tile t = row * tilesX + column, row 0
// at the top of the image), first a header of 2T entries: at 2t the offset in `data`
// of tile t's light list, at 2t + 1 its length. The lists follow from 2T on in tile
// order, each holding indices into the frame's light list in increasing order.
struct LightGrid {
    std::uint32_t tilesX = 0;
    std::uint32_t tilesY = 0;
    std::uint32_t tileSize = 32;
    std::vector<std::uint32_t> data;
};

// Reads each light's position and range only. Conservative: a light counts for
// every tile that the screen rectangle of its bounding cube touches, and for every
// tile when its sphere reaches the near plane (projection[3][2] of the reversed,
// infinite projection); lights with no range, wholly behind the camera or off the
// image count for none. A tile size of 0 is taken as 1; at least one tile column and
// row even for an empty image.
ORVANE_RENDERER_API LightGrid buildLightGrid(const std::vector<GpuLight>& lights, const glm::mat4& view,
                                             const glm::mat4& projection, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t tileSize);

} // namespace orvane::render
