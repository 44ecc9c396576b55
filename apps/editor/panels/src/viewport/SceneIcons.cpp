/*
 * Rasterises the icon drawings into one atlas and turns the scene's entities into pairs of sprites
 * that sample it. build() drives the work: when the pixel ratio differs from the stored one, or no
 * pixels exist yet, it calls rasterize(), which refreshes atlas_, rectangles_ and ratio_ together.
 * It then walks the world transforms, chooses an icon for each entity and takes the texture
 * corners from rectangles_. The entity's integer id travels inside both sprites, and pick() wraps
 * it back into an Entity, so picking needs a batch that build() has already filled.
 */
#include "viewport/SceneIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <glm/geometric.hpp>

#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {
namespace {

// The order must match the Icon enum: rasterize() loads drawings by position here, while build()
// looks up rectangles_ by enumerator.
constexpr const char* kSceneIconNames[SceneIcons::kIconCount] = {
    "badge", "badge-selected", "sun", "bulb", "spot", "camera", "speaker", "sparkles",
};
// Four columns by two rows give exactly kIconCount cells; a ninth icon would need another row or
// it would be painted outside the image.
constexpr int kSceneIconColumns = 4;
constexpr int kSceneIconRows = 2;
constexpr int kSceneIconMargin = 2; // transparent pixels around each icon in its cell
// Colour spreads three pixels outwards, one more than the margin, so the margin is still filled
// where a drawing stops a pixel short of its square.
constexpr int kSceneIconBleedPasses = 3;

constexpr glm::vec3 kSceneIconCameraTint = glm::vec3(156.0f, 194.0f, 255.0f) / 255.0f;
constexpr glm::vec3 kSceneIconSpeakerTint = glm::vec3(127.0f, 224.0f, 168.0f) / 255.0f;
constexpr glm::vec3 kSceneIconSparklesTint = glm::vec3(255.0f, 189.0f, 115.0f) / 255.0f;

// Gives every fully transparent pixel the mean colour of its non-blank neighbours
// (3 x 3, itself included), keeping its alpha at 0; each pass reads the image as it
// was when the pass began, so colour spreads one pixel per pass.
void bleedSceneIconColours(std::vector<std::uint8_t>& pixels, int width, int height)
{
    std::vector<std::uint8_t> source;
    for (int pass = 0; pass < kSceneIconBleedPasses; ++pass) {
        source = pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* target = &pixels[(std::size_t(y) * width + x) * 4];
                // Only pixels with alpha 0 are rewritten, so the visible part of a drawing is left
                // as it was painted.
                if (target[3] != 0) {
                    continue;
                }
                int sum[3] = {0, 0, 0};
                int count = 0;
                for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
                    for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                        const std::uint8_t* near = &source[(std::size_t(ny) * width + nx) * 4];
                        // The test covers all four channels: an opaque black pixel counts as a
                        // source through its alpha, and a transparent pixel coloured by an earlier
                        // pass counts through its colour.
                        if ((near[0] | near[1] | near[2] | near[3]) == 0) {
                            continue;
                        }
                        sum[0] += near[0];
                        sum[1] += near[1];
                        sum[2] += near[2];
                        ++count;
                    }
                }
                // With no coloured neighbour the pixel stays as it is until a later pass reaches
                // it. The mean is cut to an integer: reds of 255 and 100 give 177.
                if (count > 0) {
                    for (int channel = 0; channel < 3; ++channel) {
                        target[channel] = static_cast<std::uint8_t>(sum[channel] / count);
                    }
                }
            }
        }
    }
}

// The light's colour at full strength, lifted so that a dark light still shows.
glm::vec3 sceneIconLightTint(const LightComponent& light)
{
    // Dividing by the brightest channel removes the intensity, and the floor of 0.0001 keeps a
    // black light from dividing by zero. A colour of (2, 1, 0) becomes (1, 0.5, 0) and then (1,
    // 0.625, 0.25); black becomes a grey of 0.25.
    const float brightest = std::max({light.color.r, light.color.g, light.color.b, 0.0001f});
    return light.color / brightest * 0.75f + 0.25f;
}

} // namespace

SceneIcons::SceneIcons(float size) : size_(size) {}

void SceneIcons::rasterize(float devicePixelRatio)
{
    // A size of 24 at ratio 2 gives an edge of 48, a cell of 52 and an atlas of 208 by 104 pixels.
    // The floor of 8 keeps the image from losing its area when the size or ratio is tiny.
    const int edge = std::max(8, static_cast<int>(std::lround(size_ * devicePixelRatio)));
    const int cell = edge + 2 * kSceneIconMargin;
    QImage image(kSceneIconColumns * cell, kSceneIconRows * cell, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The enclosing block destroys the painter, which ends painting, before the image is read
        // below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int icon = 0; icon < kIconCount; ++icon) {
            // Icon 5 lies in column 1 of row 1, so with a cell of 52 its square starts at (54,
            // 54).
            const int x = (icon % kSceneIconColumns) * cell + kSceneIconMargin;
            const int y = (icon / kSceneIconColumns) * cell + kSceneIconMargin;
            QSvgRenderer svg(QStringLiteral(":/icons/scene/%1.svg").arg(QLatin1String(kSceneIconNames[icon])));
            svg.render(&painter, QRectF(x, y, edge, edge));
            // The rectangle leaves the margin out, so filtering at its border reads this icon's
            // own bled margin and not the neighbouring drawing.
            rectangles_[icon] =
                glm::vec4(float(x) / float(image.width()), float(y) / float(image.height()),
                          float(x + edge) / float(image.width()), float(y + edge) / float(image.height()));
        }
    }
    // Bleeding needs straight alpha: in a premultiplied image a pixel with alpha 0 cannot carry a
    // colour. This format also fixes the byte order to R, G, B, A, which the bleeding pass
    // indexes.
    const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = straight.width();
    const int height = straight.height();
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        // Copying row by row through constScanLine packs the atlas tightly, whatever the image's
        // row stride is.
        std::memcpy(&pixels[std::size_t(row) * width * 4], straight.constScanLine(row), std::size_t(width) * 4);
    }
    bleedSceneIconColours(pixels, width, height);

    atlas_.width = static_cast<std::uint32_t>(width);
    atlas_.height = static_cast<std::uint32_t>(height);
    atlas_.pixels = std::move(pixels);
    ++atlas_.revision;
    ratio_ = devicePixelRatio;
}

void SceneIcons::build(const Scene& scene, const glm::vec3& camera, const std::vector<Entity>& selected,
                       float devicePixelRatio, render::SpriteBatch& batch)
{
    // Exact comparison is enough, because ratio_ holds the very value passed to the last
    // rasterisation.
    if (devicePixelRatio != ratio_ || atlas_.pixels.empty()) {
        rasterize(devicePixelRatio);
    }
    // Set before the early return below, so a batch without icons still has its scale and atlas.
    batch.scale = devicePixelRatio;
    batch.atlas = &atlas_;

    const Registry& registry = scene.registry();
    const auto* worlds = registry.storage<WorldTransformComponent>();
    const auto* lights = registry.storage<LightComponent>();
    const auto* cameras = registry.storage<CameraComponent>();
    const auto* sounds = registry.storage<AudioSourceComponent>();
    const auto* emitters = registry.storage<ParticleEmitterComponent>();
    if (worlds == nullptr || (lights == nullptr && cameras == nullptr && sounds == nullptr && emitters == nullptr)) {
        return;
    }
    // The world-transform storage from its newest entry back; the first rule that
    // matches gives the icon.
    for (std::size_t position = worlds->size(); position-- > 0;) {
        const Entity entity = worlds->entityAt(position);
        Icon icon;
        glm::vec3 tint;
        if (const LightComponent* light = lights != nullptr ? lights->tryGet(entity) : nullptr) {
            // A light that is neither directional nor a spot gets the bulb.
            icon = light->type == LightType::Directional ? Sun : light->type == LightType::Spot ? Spot : Bulb;
            tint = sceneIconLightTint(*light);
        } else if (cameras != nullptr && cameras->contains(entity)) {
            icon = Camera;
            tint = kSceneIconCameraTint;
        } else if (sounds != nullptr && sounds->contains(entity)) {
            icon = Speaker;
            tint = kSceneIconSpeakerTint;
        } else if (emitters != nullptr && emitters->contains(entity)) {
            icon = Sparkles;
            tint = kSceneIconSparklesTint;
        } else {
            continue;
        }
        const glm::vec3 where(worlds->valueAt(position).matrix[3]);
        // Icons fade out near the camera: alpha is 0 up to a distance of 0.4, 0.5 at 0.8, and 1
        // from 1.2 on.
        const float alpha = std::clamp((glm::length(where - camera) - 0.4f) / 0.8f, 0.0f, 1.0f);
        // A fully faded icon is left out of the batch altogether, so it cannot be picked while
        // invisible.
        if (alpha <= 0.0f) {
            continue;
        }
        const bool isSelected = std::find(selected.begin(), selected.end(), entity) != selected.end();
        const glm::vec4 backdrop = rectangles_[isSelected ? BadgeSelected : Badge];
        const glm::vec4 glyph = rectangles_[icon];
        const std::uint32_t id = toIntegral(entity);
        // The backdrop goes in before the glyph so that the glyph lies on top. Both share
        // position, size and id, so a hit on either one gives the same entity.
        batch.sprites.push_back(
            {where, size_, {backdrop.x, backdrop.y}, {backdrop.z, backdrop.w}, glm::vec4(1.0f, 1.0f, 1.0f, alpha), id});
        batch.sprites.push_back({where, size_, {glyph.x, glyph.y}, {glyph.z, glyph.w}, glm::vec4(tint, alpha), id});
    }
}

Entity SceneIcons::pick(const render::SpriteBatch& batch, const CameraView& camera, glm::vec2 pixel,
                        glm::vec2 viewportSize)
{
    const render::Sprite* sprite = render::spriteAt(batch, camera, viewportSize, pixel);
    return sprite != nullptr ? Entity{sprite->entity} : Entity{nullEntity};
}

} // namespace orvane::editor
