/*
 * Draws the HUD through the shared 2D pass, which takes hudWords as a callback; the shader encodes
 * sRGB only when the output format does not.
 */
#include <orvane/passes/HudPass.h>

#include <bit>

#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {

PushWords hudWords(std::uint32_t atlasIndex, gpu::Format outputFormat)
{
    return std::bit_cast<PushWords>(
        ScreenPush{.atlasImage = atlasIndex, .flags = isSrgbFormat(outputFormat) ? 0u : kScreenEncodeOutput});
}

void addHudPass(RenderGraph& graph, const HudPassInputs& inputs)
{
    addScreen2DPass(graph, "HUD", inputs, hudWords);
}

} // namespace orvane::render
