#pragma once

// "HUD": draws the game's HUD (rectangles and text laid out in frame pixels) over the
// finished output, last of all passes, alpha-blended and without depth. Word 0 is the
// font atlas's bindless index, word 1 the linear clamp sampler, word 3 tells the
// shader to encode its output itself (the target is not an sRGB format); the atlas is
// one-channel coverage, so the colour-atlas flag (2) stays clear. The pass runs, and
// counts as one draw, also when the layout produced no vertex.

#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/Screen2DPass.h>

namespace orvane::render {

using HudPassInputs = Screen2DPassInputs;

ORVANE_PASSES_API PushWords hudWords(std::uint32_t atlasIndex, gpu::Format outputFormat);

ORVANE_PASSES_API void addHudPass(RenderGraph& graph, const HudPassInputs& inputs);

} // namespace orvane::render
