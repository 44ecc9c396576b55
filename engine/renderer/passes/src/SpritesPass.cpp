/*
 * Draws sprites through the shared 2D pass, setting kScreenColorAtlas each time and asking the
 * shader to encode its output only for formats that are not sRGB.
 */
#include <orvane/passes/SpritesPass.h>

#include <bit>

#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {
PushWords spritesWords(std::uint32_t atlasIndex, gpu::Format outputFormat)
{
    const std::uint32_t flags = kScreenColorAtlas | (isSrgbFormat(outputFormat) ? 0u : kScreenEncodeOutput);
    return std::bit_cast<PushWords>(ScreenPush{.atlasImage = atlasIndex, .flags = flags});
}

void addSpritesPass(RenderGraph& graph, const SpritesPassInputs& inputs)
{
    addScreen2DPass(graph, "Sprites", inputs, spritesWords);
}

} // namespace orvane::render
