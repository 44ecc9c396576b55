#pragma once

// The vertices the "HUD" pass draws for one canvas: the font's layout, scaled from
// the canvas's reference size (width and height, each taken as at least 1) to the
// frame's pixels. Text stretches with the canvas when the aspect ratios differ.

#include <cstdint>
#include <vector>

#include "hud/HudFont.h"

namespace orvane::render {

ORVANE_RENDERER_API std::vector<HudVertex> hudFrameVertices(const HudFont& font, const HudCanvas& canvas,
                                                            std::uint32_t frameWidth, std::uint32_t frameHeight);

} // namespace orvane::render
