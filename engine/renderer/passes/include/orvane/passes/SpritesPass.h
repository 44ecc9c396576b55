#pragma once

// "Sprites": the frame's sprites, already laid out in frame pixels, sorted far to near
// and turned into 2D vertices by the scene renderer, blended over the output in list
// order with the 2D pipeline the HUD uses. Word 0 carries the atlas's bindless index,
// word 1 the linear clamp sampler and word 3 the 2D shader's flags: 2 (a colour
// atlas) on outputs that encode sRGB themselves, 3 (a colour atlas the shader
// encodes) on linear ones. The atlas is imported into the graph, so the fallback
// bindless mode binds it as the pass's own image 0.

#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>
#include <orvane/passes/Screen2DPass.h>

namespace orvane::render {

using SpritesPassInputs = Screen2DPassInputs;

ORVANE_PASSES_API PushWords spritesWords(std::uint32_t atlasIndex, gpu::Format outputFormat);

ORVANE_PASSES_API void addSpritesPass(RenderGraph& graph, const SpritesPassInputs& inputs);

} // namespace orvane::render
