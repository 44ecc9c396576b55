#pragma once

// Floating icons on the lights, cameras, audio sources and particle emitters of the
// edited scene, so that entities without visible geometry can be seen and clicked.
// The eight drawings (":/icons/scene/<name>.svg": two disc backdrops and six white
// glyphs) are rasterised once into a sprite atlas at the screen's pixel density, with
// their colours bled into the transparent pixels around them so that filtering at the
// edges blends towards the icon instead of black; each frame build() appends two
// sprites per iconed entity (backdrop, then the tinted glyph) and pick() finds the
// entity under a pixel through the renderer's own sprite layout.
//
// The atlas is made again only when the pixel ratio changes (or before the first
// build); its revision then grows by one, so the renderer uploads it again. A batch
// filled by build() points at this object's atlas: keep the object alive and in place
// while the batch is drawn. Copyable and movable; main thread (QPainter, Qt resources).

#include <array>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/panels/Export.h>
#include <orvane/render/SpriteBatch.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane {
struct CameraView;
}

namespace orvane::editor {

class ORVANE_PANELS_API SceneIcons {
public:
    // The drawings by index, in atlas order.
    enum Icon { Badge, BadgeSelected, Sun, Bulb, Spot, Camera, Speaker, Sparkles, kIconCount };

    // `size`: the icons' edge in logical pixels.
    explicit SceneIcons(float size);

    float size() const { return size_; }
    const render::SpriteAtlas& atlas() const { return atlas_; }
    // An icon's rectangle in the atlas as fractions: uvMin in x, y and uvMax in z, w.
    glm::vec4 rectangle(Icon icon) const { return rectangles_[icon]; }

    // Appends this frame's sprites (the caller empties the batch first) for a camera at
    // `camera`, the entities in `selected` on their selected backdrop, and points the
    // batch at the atlas with the pixel ratio as its scale.
    void build(const Scene& scene, const glm::vec3& camera, const std::vector<Entity>& selected, float devicePixelRatio,
               render::SpriteBatch& batch);

    // The entity of the topmost sprite under `pixel` (device pixels from the viewport's
    // top-left corner), or the null entity.
    static Entity pick(const render::SpriteBatch& batch, const CameraView& camera, glm::vec2 pixel,
                       glm::vec2 viewportSize);

private:
    void rasterize(float devicePixelRatio);

    float size_;
    float ratio_ = 0.0f; // of the atlas; 0 before the first rasterisation
    render::SpriteAtlas atlas_;
    std::array<glm::vec4, kIconCount> rectangles_{};
};

} // namespace orvane::editor
