/*
 * Projects a batch's sprites to pixel rectangles and orders them farthest first. layoutSprites()
 * does the culling, sizing and sorting; spriteAt() runs the same layout and searches it backwards,
 * so picking follows the drawing order when both get the same camera and viewport.
 */
#include <orvane/render/SpriteBatch.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <orvane/scene/CameraView.h>

namespace orvane::render {

std::vector<SpriteQuad> layoutSprites(const SpriteBatch& batch, const CameraView& camera, glm::vec2 viewportSize)
{
    const glm::mat4 viewProjection = camera.projection * camera.view;
    std::vector<SpriteQuad> quads;
    quads.reserve(batch.sprites.size());
    for (std::size_t i = 0; i < batch.sprites.size(); ++i) {
        const Sprite& sprite = batch.sprites[i];
        const glm::vec4 clip = viewProjection * glm::vec4(sprite.position, 1.0f);
        // At the near plane or behind the camera: no place on screen (a NaN fails too).
        if (!(clip.w > camera.nearPlane)) {
            continue;
        }
        // Clip space -1 to 1 becomes pixels: a centred sprite in a 1920 wide viewport gets cx =
        // 960.
        const float cx = (clip.x / clip.w * 0.5f + 0.5f) * viewportSize.x;
        const float cy = (clip.y / clip.w * 0.5f + 0.5f) * viewportSize.y;
        const float half = batch.scale * sprite.size * 0.5f;
        // Drops only quads wholly outside; one that touches an edge stays.
        if (cx + half < 0.0f || cy + half < 0.0f || cx - half > viewportSize.x || cy - half > viewportSize.y) {
            continue;
        }
        SpriteQuad quad;
        // Only this corner is rounded and the size is added afterwards, so moving never changes
        // the size: centre 100.3 with half 8 gives 92 to 108.
        quad.min = glm::vec2(std::round(cx - half), std::round(cy - half));
        quad.max = quad.min + glm::vec2(2.0f * half);
        quad.distance = glm::distance(sprite.position, camera.position);
        quad.sprite = i;
        quads.push_back(quad);
    }
    // Stable, so sprites at equal distance keep their batch order.
    std::stable_sort(quads.begin(), quads.end(),
                     [](const SpriteQuad& a, const SpriteQuad& b) { return a.distance > b.distance; });
    return quads;
}

const Sprite* spriteAt(const SpriteBatch& batch, const CameraView& camera, glm::vec2 viewportSize, glm::vec2 point)
{
    const std::vector<SpriteQuad> quads = layoutSprites(batch, camera, viewportSize);
    // The last quad is drawn last, so the first hit from the back is the one on top.
    for (auto quad = quads.rbegin(); quad != quads.rend(); ++quad) {
        if (quad->min.x <= point.x && point.x <= quad->max.x && quad->min.y <= point.y && point.y <= quad->max.y) {
            return &batch.sprites[quad->sprite];
        }
    }
    return nullptr;
}

} // namespace orvane::render
