#include <orvane/passes/SpritesPass.h>

#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {
namespace {

// Flag bits of the 2D shader's word 3.
constexpr std::uint32_t kSpritesEncodeOutputFlag = 1; // the output does not encode sRGB itself
constexpr std::uint32_t kSpritesColorAtlasFlag = 2; // the atlas is a colour image

} // namespace

PushWords spritesWords(std::uint32_t atlasIndex, gpu::Format outputFormat)
{
    const std::uint32_t flags = kSpritesColorAtlasFlag | (isSrgbFormat(outputFormat) ? 0u : kSpritesEncodeOutputFlag);
    return {atlasIndex, kLinearClampSamplerIndex, 0, flags, 0, 0, 0, 0};
}

void addSpritesPass(RenderGraph& graph, const SpritesPassInputs& inputs)
{
    addScreen2DPass(graph, "Sprites", inputs, spritesWords);
}

} // namespace orvane::render
