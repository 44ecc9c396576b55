// The scene icons: the atlas they are rasterised into (its size per pixel ratio, when
// it is made again, the colour bled into the transparent pixels around the drawings),
// which icon, tint and fade each entity gets, and picking an entity through them.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "viewport/SceneIcons.h"

namespace orvane::editor {
namespace {

// Builds the scene icons for small scenes held in memory and checks the two results: the pixels of
// the atlas and the sprites of the batch. Two tests build an empty scene and look mainly at the
// atlas, reading single pixels back as Texel values. The fixture's tests add entities, refresh the
// world transforms, build the batch and look for the expected sprites in it. The picking test then
// asks that same batch, with the same camera, which entity lies under a viewport point. Entities
// are placed through their local transforms, so the refresh has to come before the build.
struct Texel {
    int r, g, b, a;
};

Texel texelAt(const render::SpriteAtlas& atlas, int x, int y)
{
    // Rows are tightly packed at four bytes a pixel: in an atlas 176 pixels wide, pixel (3, 2)
    // starts at byte (2 * 176 + 3) * 4 = 1420.
    const std::uint8_t* p = &atlas.pixels[(std::size_t(y) * atlas.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(SceneIcons, AtlasFollowsThePixelRatioAndIsMadeOnlyWhenItChanges)
{
    Scene scene("Icons");
    render::SpriteBatch batch;
    SceneIcons icons(40.0f);
    // The sizes come from four columns and two rows of cells, each cell being the icon plus 2
    // pixels of margin on every side. At ratio 1 a cell is 40 + 4 = 44 pixels, giving 176 by 88;
    // at ratio 2 it is 80 + 4 = 84, giving 336 by 168.
    struct Step {
        float ratio;
        std::uint32_t width, height;
        std::uint64_t revision;
    };
    // One SceneIcons goes through the steps in order, as the revision depends on the calls before.
    // Repeating a ratio keeps it, and returning to ratio 1 makes a third atlas instead of bringing
    // back the first.
    for (const Step step : {Step{1.0f, 176, 88, 1}, Step{1.0f, 176, 88, 1}, Step{2.0f, 336, 168, 2},
                            Step{2.0f, 336, 168, 2}, Step{1.0f, 176, 88, 3}}) {
        SCOPED_TRACE(step.ratio);
        icons.build(scene, glm::vec3(0.0f), {}, step.ratio, batch);
        EXPECT_EQ(icons.atlas().width, step.width);
        EXPECT_EQ(icons.atlas().height, step.height);
        EXPECT_TRUE(icons.atlas().usable());
        EXPECT_EQ(icons.atlas().revision, step.revision);
        // The batch holds a pointer to the atlas inside the SceneIcons, so that object has to live
        // as long as the batch is used.
        EXPECT_EQ(batch.atlas, &icons.atlas());
        EXPECT_EQ(batch.scale, step.ratio);
    }

    // A tiny icon size still paints 8-pixel icons, inside their squares.
    SceneIcons tiny(3.0f);
    tiny.build(scene, glm::vec3(0.0f), {}, 1.0f, batch);
    const render::SpriteAtlas& atlas = tiny.atlas();
    // The 3-pixel size is raised to 8, and with the 2-pixel margins a cell is 12 pixels wide.
    ASSERT_EQ(atlas.width, 4u * 12u);
    ASSERT_EQ(atlas.height, 2u * 12u);
    // The rectangle holds the smallest UV in x and y and the largest in z and w, as fractions of
    // the atlas. Multiplying by the atlas size gives pixels: the badge starts at 2 and is 8 wide.
    const glm::vec4 badge = tiny.rectangle(SceneIcons::Badge);
    EXPECT_FLOAT_EQ(badge.x * float(atlas.width), 2.0f);
    EXPECT_FLOAT_EQ((badge.z - badge.x) * float(atlas.width), 8.0f);
    EXPECT_FLOAT_EQ((badge.w - badge.y) * float(atlas.height), 8.0f);
    int painted = 0;
    // The badge sits in the top left cell, so scanning the first 12 by 12 pixels covers it with
    // its margin. Paint in the margin could show up at the rim of a neighbouring icon when the
    // atlas is filtered.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (texelAt(atlas, x, y).a == 0) {
                continue;
            }
            ++painted;
            EXPECT_TRUE(x >= 2 && x < 10 && y >= 2 && y < 10) << x << "," << y;
        }
    }
    // Guards against an empty drawing, for which the loop above would pass without checking a
    // pixel.
    EXPECT_GT(painted, 16);
}

// Linear filtering mixes the colour of transparent texels into the edge of a drawing. If those
// texels were black, the icons would get a dark fringe, so the test compares them with the opaque
// pixels they touch.
TEST(SceneIcons, TransparentPixelsBesideADrawingCarryItsColour)
{
    Scene scene("Icons");
    render::SpriteBatch batch;
    SceneIcons icons(40.0f);
    icons.build(scene, glm::vec3(0.0f), {}, 1.0f, batch);
    const render::SpriteAtlas& atlas = icons.atlas();
    const int width = int(atlas.width);
    const int height = int(atlas.height);
    int bled = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Texel texel = texelAt(atlas, x, y);
            if (texel.a != 0) {
                continue;
            }
            // The most opaque neighbour: the edge of the drawing this pixel borders.
            std::optional<Texel> edge;
            // The window is clamped at the atlas borders. The pixel itself is visited too, but its
            // alpha of 0 keeps it from being chosen.
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    const Texel near = texelAt(atlas, nx, ny);
                    // Pixels below half opacity are passed over as edge candidates; among equally
                    // opaque neighbours the first in row order stays.
                    if (near.a >= 128 && (!edge || near.a > edge->a)) {
                        edge = near;
                    }
                }
            }
            if (!edge) {
                continue;
            }
            ++bled;
            EXPECT_GT(texel.r + texel.g + texel.b, 0) << x << "," << y << " is not black";
            // The tolerance of 48 leaves room for a pixel that borders several colours, where the
            // bled colour need not equal that of the one neighbour chosen here.
            EXPECT_NEAR(texel.r, edge->r, 48) << x << "," << y;
            EXPECT_NEAR(texel.g, edge->g, 48) << x << "," << y;
            EXPECT_NEAR(texel.b, edge->b, 48) << x << "," << y;
        }
    }
    EXPECT_GT(bled, 100);
    // The corner lies two pixels diagonally from the first icon square, so no drawing touches it.
    const Texel corner = texelAt(atlas, 0, 0);
    EXPECT_EQ(corner.r + corner.g + corner.b + corner.a, 0) << "far from every drawing nothing bleeds";
}

class SceneIconsRules : public ::testing::Test {
protected:
    // Sets the local position only. Tests call updateWorldTransforms once after adding their
    // entities, before they build.
    Entity add(const std::string& name, const glm::vec3& position)
    {
        const Entity entity = scene.createEntity(name);
        scene.registry().get<TransformComponent>(entity).position = position;
        return entity;
    }
    LightComponent& light(Entity entity, LightType type, const glm::vec3& color)
    {
        LightComponent& light = scene.registry().emplace<LightComponent>(entity);
        light.type = type;
        light.color = color;
        return light;
    }
    // The sprites of one entity, in batch order.
    std::vector<render::Sprite> spritesOf(Entity entity) const
    {
        std::vector<render::Sprite> found;
        for (const render::Sprite& sprite : batch.sprites) {
            // Sprites carry the entity as a plain integer, so the handle is converted for the
            // comparison.
            if (sprite.entity == toIntegral(entity)) {
                found.push_back(sprite);
            }
        }
        return found;
    }
    // Compares the UVs exactly, with no tolerance: the sprite has to carry the very values that
    // rectangle() returns.
    static bool showsIcon(const render::Sprite& sprite, const glm::vec4& rectangle)
    {
        return sprite.uvMin == glm::vec2(rectangle.x, rectangle.y) &&
               sprite.uvMax == glm::vec2(rectangle.z, rectangle.w);
    }

    Scene scene{"Icons"};
    SceneIcons icons{40.0f};
    render::SpriteBatch batch;
};

// The camera is at the origin, so an entity's distance is the length of its position. Most stand 5
// units away or more and show at full strength; the last two are close enough to test the fade.
TEST_F(SceneIconsRules, EachEntityGetsItsIconTintAndFade)
{
    // Carries two components that both have an icon. The light wins, and the entity still gets one
    // backdrop and one icon, not two pairs.
    const Entity lightAndCamera = add("Sun with camera", {0.0f, 0.0f, -5.0f});
    light(lightAndCamera, LightType::Directional, {1.0f, 0.5f, 0.0f});
    scene.registry().emplace<CameraComponent>(lightAndCamera);
    const Entity black = add("Black bulb", {1.0f, 0.0f, -5.0f});
    light(black, LightType::Point, {0.0f, 0.0f, 0.0f});
    const Entity spot = add("Spot", {2.0f, 0.0f, -5.0f});
    // A blue of 2 is brighter than a tint can show; the expected tint ends at 1.
    light(spot, LightType::Spot, {0.0f, 0.0f, 2.0f});
    const Entity camera = add("Camera", {3.0f, 0.0f, -5.0f});
    scene.registry().emplace<CameraComponent>(camera);
    const Entity speaker = add("Speaker", {4.0f, 0.0f, -5.0f});
    scene.registry().emplace<AudioSourceComponent>(speaker);
    const Entity sparkles = add("Sparkles", {5.0f, 0.0f, -5.0f});
    scene.registry().emplace<ParticleEmitterComponent>(sparkles);
    const Entity plain = add("Plain", {6.0f, 0.0f, -5.0f});
    const Entity tooClose = add("Too close", {0.0f, 0.3f, 0.0f});
    scene.registry().emplace<CameraComponent>(tooClose);
    const Entity halfFaded = add("Half faded", {0.0f, -0.8f, 0.0f});
    scene.registry().emplace<CameraComponent>(halfFaded);
    scene.updateWorldTransforms();

    icons.build(scene, glm::vec3(0.0f), {speaker}, 1.0f, batch);

    struct Case {
        std::string name;
        Entity entity;
        SceneIcons::Icon glyph;
        glm::vec3 tint;
        float alpha;
        bool selected;
    };
    const glm::vec3 cameraTint = glm::vec3(156, 194, 255) / 255.0f;
    // A light's tint is its colour lifted towards white, 0.25 + 0.75 * c, so that a dark light
    // stays visible. The sun's (1, 0.5, 0) becomes (1, 0.625, 0.25), and black becomes a grey of
    // 0.25. The other kinds have fixed tints.
    const Case cases[] = {
        {"light before camera", lightAndCamera, SceneIcons::Sun, {1.0f, 0.625f, 0.25f}, 1.0f, false},
        {"black light", black, SceneIcons::Bulb, glm::vec3(0.25f), 1.0f, false},
        {"spot", spot, SceneIcons::Spot, {0.25f, 0.25f, 1.0f}, 1.0f, false},
        {"camera", camera, SceneIcons::Camera, cameraTint, 1.0f, false},
        {"selected speaker", speaker, SceneIcons::Speaker, glm::vec3(127, 224, 168) / 255.0f, 1.0f, true},
        {"emitter", sparkles, SceneIcons::Sparkles, glm::vec3(255, 189, 115) / 255.0f, 1.0f, false},
        {"0.8 units away", halfFaded, SceneIcons::Camera, cameraTint, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<render::Sprite> sprites = spritesOf(c.entity);
        ASSERT_EQ(sprites.size(), 2u);
        // Sprites are drawn over one another in batch order, so the backdrop has to precede the
        // icon it carries.
        EXPECT_TRUE(showsIcon(sprites[0], icons.rectangle(c.selected ? SceneIcons::BadgeSelected : SceneIcons::Badge)))
            << "the backdrop first";
        EXPECT_EQ(sprites[0].color, glm::vec4(1.0f, 1.0f, 1.0f, c.alpha));
        EXPECT_TRUE(showsIcon(sprites[1], icons.rectangle(c.glyph)));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(sprites[1].color[channel], c.tint[channel], 1e-5f);
        }
        EXPECT_NEAR(sprites[1].color.a, c.alpha, 1e-5f);
        EXPECT_EQ(sprites[0].size, 40.0f);
        EXPECT_EQ(sprites[1].position, glm::vec3(scene.worldMatrix(c.entity)[3]));
    }
    EXPECT_TRUE(spritesOf(plain).empty());
    EXPECT_TRUE(spritesOf(tooClose).empty()) << "0.3 units from the camera: faded out";
    // Seven cases with two sprites apiece make 14, so the plain entity and the one too close added
    // nothing.
    EXPECT_EQ(batch.sprites.size(), 2u * std::size(cases));
}

TEST_F(SceneIconsRules, PickFindsTheEntityUnderItsIcon)
{
    const Entity bulb = add("Bulb", {0.0f, 0.0f, -5.0f});
    light(bulb, LightType::Point, glm::vec3(1.0f));
    // Lies in front of the bulb on the same line of sight, but at 0.3 units it is faded out and
    // has no sprite. Picking goes through the batch, so it cannot hide the bulb.
    const Entity near = add("Near camera", {0.0f, 0.0f, -0.3f});
    scene.registry().emplace<CameraComponent>(near);
    scene.updateWorldTransforms();
    // The aspect of 2 matches the 400 by 200 viewport below; otherwise the icons would be looked
    // for in the wrong places.
    const CameraView view = makeCameraView(glm::mat4(1.0f), 60.0f, 0.05f, 2.0f);
    icons.build(scene, view.position, {}, 1.0f, batch);
    const glm::vec2 viewport(400.0f, 200.0f);

    // The bulb projects to (200, 100), and its square reaches 20 pixels each way. (215, 85) is 15
    // off on both axes and hits; (225, 100) is 25 off and misses.
    EXPECT_EQ(SceneIcons::pick(batch, view, {200.0f, 100.0f}, viewport), bulb) << "the centre, where both lie";
    EXPECT_EQ(SceneIcons::pick(batch, view, {215.0f, 85.0f}, viewport), bulb) << "inside the 40-pixel square";
    EXPECT_EQ(SceneIcons::pick(batch, view, {225.0f, 100.0f}, viewport), Entity{nullEntity});
    EXPECT_EQ(SceneIcons::pick(batch, view, {10.0f, 10.0f}, viewport), Entity{nullEntity});
}

} // namespace
} // namespace orvane::editor
