// The "Sprites" pass of SceneRenderer::build: the atlas texture (kept across frames),
// the batch laid out in frame pixels far to near, its vertices uploaded into the
// frame's sprite buffer, and the pass over the output.

#include "scene/SceneRenderer.h"

#include <span>
#include <vector>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/HudVertex.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/SpritesPass.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/SpriteBatch.h>

#include "sprites/SpriteVertices.h"

namespace orvane::render {

bool SceneRenderer::addSprites(RenderGraph& graph, FrameResources& frame, const SpriteBatch& batch,
    const CameraView& camera, const FrameBindings& bindings, RGImage output, gpu::Format outputFormat,
    VkExtent2D extent)
{
    const SpriteAtlasTextures::Texture atlas = spriteAtlas_.texture(*batch.atlas);
    const std::vector<SpriteQuad> quads = layoutSprites(
        batch, camera, glm::vec2(static_cast<float>(extent.width), static_cast<float>(extent.height)));
    std::vector<HudVertex> vertices;
    appendSpriteVertices(batch, quads, vertices);
    if (vertices.empty()) {
        return false;
    }

    SpritesPassInputs inputs;
    inputs.pipeline = outputPipeline(OutputPass::Screen2D, outputFormat);
    inputs.bindings = bindings;
    inputs.atlas = graph.importImage("SpriteAtlas", BindlessTexture{atlas.texture, atlas.bindlessIndex});
    inputs.vertices = frame.spriteVertices.write(context_.gpu(), std::as_bytes(std::span(vertices)),
        DynamicBuffer::Kind::Vertex, sizeof(HudVertex), "SpriteVertices");
    inputs.vertexCount = static_cast<std::uint32_t>(vertices.size());
    inputs.output = output;
    inputs.outputFormat = outputFormat;
    addSpritesPass(graph, inputs);
    return true;
}

} // namespace orvane::render
