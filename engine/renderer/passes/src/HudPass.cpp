#include <orvane/passes/HudPass.h>

#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {

PushWords hudWords(std::uint32_t atlasIndex, gpu::Format outputFormat)
{
    return {atlasIndex, kLinearClampSamplerIndex, 0, isSrgbFormat(outputFormat) ? 0u : 1u, 0, 0, 0, 0};
}

void addHudPass(RenderGraph& graph, const HudPassInputs& inputs)
{
    addScreen2DPass(graph, "HUD", inputs, hudWords);
}

} // namespace orvane::render
