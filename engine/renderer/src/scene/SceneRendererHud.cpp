// The scene renderer's HUD: the font and its atlas texture, made on the first frame
// that has HUD content and kept until the scene renderer goes, and the "HUD" pass of
// every frame that has some.

#include "scene/SceneRenderer.h"

#include <array>
#include <span>
#include <vector>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/HudPass.h>
#include <orvane/render/RenderContext.h>

#include "hud/HudFont.h"
#include "hud/HudFrame.h"

namespace orvane::render {

void SceneRenderer::addHud(RenderGraph& graph, FrameResources& frame, const HudCanvas& canvas,
    const FrameBindings& bindings, RGImage output, gpu::Format outputFormat, VkExtent2D extent)
{
    if (!hudFont_) {
        // The font is kept only once its texture and index exist, so a device that
        // refuses the texture meets the same attempt on the next frame.
        auto font = std::make_unique<HudFont>();
        const std::array<std::span<const std::byte>, 1> level{std::as_bytes(std::span(font->atlas()))};
        gpu::TextureHandle texture = context_.createTexture(
            level, font->atlasWidth(), font->atlasHeight(), gpu::Format::R8_UNORM, "HudFontAtlas");
        hudAtlas_.bindlessIndex = context_.bindless().registerTexture(texture.get(), gpu::Format::R8_UNORM);
        hudAtlas_.texture = std::move(texture);
        hudFont_ = std::move(font);
    }

    const std::vector<HudVertex> vertices = hudFrameVertices(*hudFont_, canvas, extent.width, extent.height);
    HudPassInputs inputs;
    inputs.pipeline = outputPipeline(OutputPass::Screen2D, outputFormat);
    inputs.bindings = bindings;
    inputs.atlas = graph.importImage("HudFontAtlas", {hudAtlas_.texture, hudAtlas_.bindlessIndex});
    inputs.output = output;
    inputs.outputFormat = outputFormat;
    inputs.vertices = frame.hudVertices.write(context_.gpu(), std::as_bytes(std::span(vertices)),
        DynamicBuffer::Kind::Vertex, sizeof(HudVertex), "HudVertices");
    inputs.vertexCount = static_cast<std::uint32_t>(vertices.size());
    addHudPass(graph, inputs);
}

} // namespace orvane::render
