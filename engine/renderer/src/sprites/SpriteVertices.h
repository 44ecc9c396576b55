#pragma once

// The laid-out sprites of a batch as 2D triangles for the "Sprites" pass: six
// vertices per quad, in quad order, so nearer sprites are drawn over farther ones.
// Pure function of its arguments.

#include <span>
#include <vector>

#include <orvane/frame/HudVertex.h>
#include <orvane/render/SpriteBatch.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

inline constexpr std::size_t kSpriteVerticesPerQuad = 6;

// Appends (min.x, min.y)-(max.x, min.y)-(max.x, max.y) and (min.x, min.y)-(max.x,
// max.y)-(min.x, max.y) per quad, with the sprite's atlas corners (uvMin at the
// top-left, uvMax at the bottom-right) and its colour. Every quad's sprite index must
// lie in `batch`.
ORVANE_RENDERER_API void appendSpriteVertices(const SpriteBatch& batch, std::span<const SpriteQuad> quads,
                                              std::vector<HudVertex>& vertices);

} // namespace orvane::render
