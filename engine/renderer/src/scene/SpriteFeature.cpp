/*
 * Turns the frame's sprite batch into one vertex buffer and a render graph pass that draws it over
 * the output. The batch is laid out against the camera and the output size in pixels, and the
 * resulting quads become vertices. The atlas texture outlives the frame inside the feature, while
 * the vertices go into a buffer that belongs to the frame.
 */
#include "scene/SpriteFeature.h"

#include <span>
#include <vector>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/HudVertex.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/SpritesPass.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/SpriteBatch.h>

#include "scene/FrameHandles.h"
#include "sprites/SpriteVertices.h"

namespace orvane::render {

SpriteFeature::SpriteFeature(RenderContext& context) : atlas_(contextAtlasDevice(context), kFrameSlots) {}

bool SpriteFeature::addPass(FrameHandles& frame)
{
    // Both the batch and its atlas are dereferenced unchecked, so the caller must have made sure
    // they are set.
    const SpriteBatch& batch = *frame.settings.sprites;
    const VkExtent2D extent = frame.extent;
    const SpriteAtlasTextures::Texture atlas = atlas_.texture(*batch.atlas);
    const std::vector<SpriteQuad> quads = layoutSprites(
        batch, frame.camera, glm::vec2(static_cast<float>(extent.width), static_cast<float>(extent.height)));
    std::vector<HudVertex> vertices;
    appendSpriteVertices(batch, quads, vertices);
    // Nothing has been imported, uploaded or added to the graph yet, so returning here leaves it
    // as it was.
    if (vertices.empty()) {
        return false;
    }

    SpritesPassInputs inputs;
    inputs.pipeline = frame.renderer.outputPipeline(screen2DPipeline, frame.outputFormat);
    inputs.bindings = frame.bindings;
    inputs.atlas = frame.graph.importImage("SpriteAtlas", BindlessTexture{atlas.texture, atlas.bindlessIndex});
    inputs.vertices =
        frame.frame.spriteVertices.write(frame.context.gpu(), std::as_bytes(std::span(vertices)),
                                         DynamicBuffer::Kind::Vertex, sizeof(HudVertex), "SpriteVertices");
    inputs.vertexCount = static_cast<std::uint32_t>(vertices.size());
    inputs.output = frame.output;
    inputs.outputFormat = frame.outputFormat;
    addSpritesPass(frame.graph, inputs);
    return true;
}

} // namespace orvane::render
