#include "sprites/SpriteVertices.h"

namespace orvane::render {

void appendSpriteVertices(const SpriteBatch& batch, std::span<const SpriteQuad> quads, std::vector<HudVertex>& vertices)
{
    vertices.reserve(vertices.size() + quads.size() * kSpriteVerticesPerQuad);
    for (const SpriteQuad& quad : quads) {
        const Sprite& sprite = batch.sprites[quad.sprite];
        const HudVertex topLeft{quad.min, sprite.uvMin, sprite.color};
        const HudVertex topRight{{quad.max.x, quad.min.y}, {sprite.uvMax.x, sprite.uvMin.y}, sprite.color};
        const HudVertex bottomRight{quad.max, sprite.uvMax, sprite.color};
        const HudVertex bottomLeft{{quad.min.x, quad.max.y}, {sprite.uvMin.x, sprite.uvMax.y}, sprite.color};
        vertices.insert(vertices.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
    }
}

} // namespace orvane::render
