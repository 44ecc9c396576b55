/*
 * Turns laid-out quads into vertices at the end of the caller's list, taking texture corners and
 * colour from the sprite that each quad's index names.
 */
#include "sprites/SpriteVertices.h"

#include "hud/HudQuad.h"

namespace orvane::render {

void appendSpriteVertices(const SpriteBatch& batch, std::span<const SpriteQuad> quads, std::vector<HudVertex>& vertices)
{
    vertices.reserve(vertices.size() + quads.size() * kSpriteVerticesPerQuad);
    for (const SpriteQuad& quad : quads) {
        const Sprite& sprite = batch.sprites[quad.sprite];
        appendHudQuad(vertices, quad.min, quad.max, sprite.uvMin, sprite.uvMax, sprite.color);
    }
}

} // namespace orvane::render
