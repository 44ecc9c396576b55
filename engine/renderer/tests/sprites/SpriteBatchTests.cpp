/*
 * Tests how sprites in world space become pixel rectangles, how a point picks one of them, when a
 * batch counts as empty and how rectangles become vertices. Layout projects each sprite through a
 * camera, drops what cannot be seen, snaps the rest to whole pixels and sorts them far to near.
 * Picking uses the same camera and viewport and must agree with layout: what is drawn can be hit,
 * what is dropped cannot. The camera and viewport are chosen so that pixel positions come out
 * exact, which lets the tests compare floats for equality and probe borders and rounding ties.
 */
#include <orvane/render/SpriteBatch.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/scene/CameraView.h>

#include "sprites/SpriteVertices.h"

namespace orvane::render {
namespace {

// Shared by the camera and the near plane cases, so that a sprite can be placed exactly on the
// plane.
constexpr float kSpriteNear = 0.5f;
// 64 x 64: a sprite at depth 1 lands at pixel ((x + 1) x 32, (1 - y) x 32), exactly.
constexpr glm::vec2 kSpriteViewport{64.0f, 64.0f};

// A camera at the origin looking down -Z whose projection maps x / depth and -y / depth
// to clip space with a factor of exactly 1, so pixel positions are exact in floats.
CameraView exactCamera()
{
    CameraView camera;
    // Starts from all zeros, as only the four entries below may contribute. glm indexes by column
    // and then row, so [2][3] feeds z into w.
    camera.projection = glm::mat4(0.0f);
    camera.projection[0][0] = 1.0f;
    camera.projection[1][1] = -1.0f;
    camera.projection[2][3] = -1.0f; // w = -z
    // Clip z is this constant, so the depth after the divide is 0.5 / distance: 1 at the near
    // plane and 0.5 at distance 1.
    camera.projection[3][2] = kSpriteNear;
    camera.nearPlane = kSpriteNear;
    return camera;
}

// `size` is in pixels, before the batch's scale is applied, and does not shrink with distance.
// Atlas corners and colour keep their defaults.
Sprite makeSprite(glm::vec3 position, float size = 16.0f, std::uint32_t entity = 0)
{
    Sprite sprite;
    sprite.position = position;
    sprite.size = size;
    sprite.entity = entity;
    return sprite;
}

// The x of a sprite at depth 1 whose centre lands on pixel column `cx`.
float worldX(float cx)
{
    // Inverts the pixel formula above: column 72 gives x = 1.25, and (1.25 + 1) x 32 is 72 again.
    return cx / 32.0f - 1.0f;
}

// The sign is turned because pixel rows grow downwards: row -8 gives y = 1.25, above the top of
// the view.
float worldY(float cy)
{
    return 1.0f - cy / 32.0f;
}

TEST(SpriteLayout, DropsSpritesAtOrBehindTheNearPlaneAndWhollyOutsideKeepsThoseTouchingAnEdge)
{
    struct Case {
        std::string name;
        glm::vec3 position;
        bool kept;
    };
    // Sprites of 16 pixels: half size 8.
    const std::vector<Case> cases{
        {"centre", {0.0f, 0.0f, -1.0f}, true},
        {"exactly at the near plane", {0.0f, 0.0f, -kSpriteNear}, false},
        {"just beyond the near plane", {0.0f, 0.0f, -kSpriteNear - 0.001f}, true},
        {"behind the camera", {0.0f, 0.0f, 1.0f}, false},
        {"right edge at x = 0", {worldX(-8.0f), 0.0f, -1.0f}, true},
        {"right edge a tenth of a pixel left of 0", {worldX(-8.1f), 0.0f, -1.0f}, false},
        {"left edge at the right border", {worldX(72.0f), 0.0f, -1.0f}, true},
        {"left edge beyond the right border", {worldX(72.5f), 0.0f, -1.0f}, false},
        {"bottom edge at y = 0", {0.0f, worldY(-8.0f), -1.0f}, true},
        {"bottom edge above the top", {0.0f, worldY(-8.5f), -1.0f}, false},
        {"top edge at the bottom border", {0.0f, worldY(72.0f), -1.0f}, true},
        {"top edge below the bottom border", {0.0f, worldY(72.5f), -1.0f}, false},
    };
    const CameraView camera = exactCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatch batch;
        batch.sprites = {makeSprite(c.position)};
        const std::vector<SpriteQuad> quads = layoutSprites(batch, camera, kSpriteViewport);
        // Has to be an assertion: it ends the test before `quads[0]` is read from an empty result.
        ASSERT_EQ(quads.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            // The quad's centre may lie outside the viewport, as at x = -8 for the sprite touching
            // the left border, and still has to hit.
            EXPECT_NE(spriteAt(batch, camera, kSpriteViewport, (quads[0].min + quads[0].max) * 0.5f), nullptr)
                << "what is drawn can be picked";
            continue;
        }
        // Corners, edge middles and centre of the viewport. The point (0, 32) matters for the
        // sprite at column -8.1, since its rounded rectangle would contain it.
        for (float x : {0.0f, 32.0f, 64.0f}) {
            for (float y : {0.0f, 32.0f, 64.0f}) {
                EXPECT_EQ(spriteAt(batch, camera, kSpriteViewport, {x, y}), nullptr) << "not drawn, not picked";
            }
        }
    }
}

// The top-left corner is centre less half the scaled size, rounded; the other corner adds the full
// size. For centre 10.25 and size 16, 2.25 rounds to 2 and the right edge is 18. Rounding both
// corners separately could change the width: size 5 centred on 0 would run from -3 to 3, six
// pixels wide.
TEST(SpriteLayout, CornersAreTheRoundedTopLeftPlusTheScaledSize)
{
    struct Case {
        std::string name;
        float cx;
        float cy;
        float size;
        float scale;
        glm::vec2 min;
        glm::vec2 max;
    };
    const std::vector<Case> cases{
        {"scale 2, size 16: 32 x 32", 32.0f, 32.0f, 16.0f, 2.0f, {16.0f, 16.0f}, {48.0f, 48.0f}},
        {"fractional centre rounds to the nearest pixel", 10.25f, 20.75f, 16.0f, 1.0f, {2.0f, 13.0f}, {18.0f, 29.0f}},
        {"halves round away from zero", 10.5f, -5.5f, 16.0f, 1.0f, {3.0f, -14.0f}, {19.0f, 2.0f}},
        {"odd size keeps its width", 32.0f, 32.0f, 5.0f, 1.0f, {30.0f, 30.0f}, {35.0f, 35.0f}},
    };
    const CameraView camera = exactCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatch batch;
        batch.scale = c.scale;
        batch.sprites = {makeSprite({worldX(c.cx), worldY(c.cy), -1.0f}, c.size)};
        const std::vector<SpriteQuad> quads = layoutSprites(batch, camera, kSpriteViewport);
        ASSERT_EQ(quads.size(), 1u);
        // Exact comparison is intended. The third case depends on 2.5 and -13.5 being true halves,
        // which become 3 and -14.
        EXPECT_EQ(quads[0].min, c.min);
        EXPECT_EQ(quads[0].max, c.max);
        EXPECT_EQ(quads[0].sprite, 0u);
    }
}

// Far sprites come first so that nearer ones are drawn over them. The sort has to be stable:
// sprites 0 and 3 share distance 2 and must stay in that order.
TEST(SpriteLayout, SortsFarToNearKeepingBatchOrderAmongEqualDistances)
{
    SpriteBatch batch;
    batch.sprites = {
        makeSprite({0.0f, 0.0f, -2.0f}, 16.0f, 10), // far
        makeSprite({0.0f, 0.0f, -1.0f}, 16.0f, 11), // near
        makeSprite({0.0f, 0.0f, -3.0f}, 16.0f, 12), // farthest
        makeSprite({0.0f, 0.0f, -2.0f}, 16.0f, 13), // as far as the first
        makeSprite({0.0f, 0.0f, 2.0f}, 16.0f, 14), // behind: dropped
    };
    const std::vector<SpriteQuad> quads = layoutSprites(batch, exactCamera(), kSpriteViewport);
    std::vector<std::uint64_t> order;
    for (const SpriteQuad& quad : quads) {
        // `sprite` is a position in the batch's list, not the entity number, so the expected
        // values are 0 to 3 and not 10 to 13.
        order.push_back(quad.sprite);
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 0, 3, 1}));
    EXPECT_FLOAT_EQ(quads[0].distance, 3.0f);
    EXPECT_FLOAT_EQ(quads[3].distance, 1.0f);
}

// Picking has to prefer what is drawn last: the nearest sprite, and among equal distances the
// later one in the batch. Points on a border count as inside, so (56, 48), the bottom-right corner
// of the second sprite, still hits.
TEST(SpritePicking, ReturnsTheSpriteOnTopWithInclusiveBorders)
{
    const CameraView camera = exactCamera();
    SpriteBatch batch;
    // Two sprites at the same distance overlapping in [24, 40] x [24, 40]; the later
    // one is drawn over the earlier.
    batch.sprites = {
        makeSprite({worldX(24.0f), worldY(32.0f), -1.0f}, 32.0f, 1), // [8, 40] x [16, 48]
        makeSprite({worldX(40.0f), worldY(32.0f), -1.0f}, 32.0f, 2), // [24, 56] x [16, 48]
    };
    struct Case {
        std::string name;
        glm::vec2 point;
        std::uint32_t entity; // 0: nothing
    };
    const std::vector<Case> cases{
        {"only the first", {12.0f, 32.0f}, 1},
        {"overlap: the later of two at the same distance", {32.0f, 32.0f}, 2},
        {"left border of the second", {24.0f, 20.0f}, 2},
        {"right border of the second", {56.0f, 48.0f}, 2},
        {"top-left corner of the first", {8.0f, 16.0f}, 1},
        {"just outside", {7.9f, 32.0f}, 0},
        {"below both", {32.0f, 48.1f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sprite* picked = spriteAt(batch, camera, kSpriteViewport, c.point);
        // Entity 0 stands for no hit in this table, which is why the sprites are numbered from 1.
        if (c.entity == 0) {
            EXPECT_EQ(picked, nullptr);
        } else {
            ASSERT_NE(picked, nullptr);
            EXPECT_EQ(picked->entity, c.entity);
        }
    }

    // A nearer sprite earlier in the batch is still the one on top.
    // Depth 0.51, centred on (40, 32): [36, 44] x [28, 36].
    batch.sprites.insert(batch.sprites.begin(), makeSprite({0.25f * 0.51f, 0.0f, -0.51f}, 8.0f, 3));
    // The point lies in all three rectangles, on the right border of entity 1. Distance 0.51 beats
    // 1, although the winner now comes first in the batch.
    const Sprite* picked = spriteAt(batch, camera, kSpriteViewport, {40.0f, 32.0f});
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->entity, 3u);
}

TEST(SpriteBatchState, IsEmptyWithoutSpritesOrAWholeAtlasImage)
{
    SpriteAtlas whole;
    whole.width = 2;
    whole.height = 1;
    // Four bytes per pixel: 2 x 1 x 4 = 8. The short atlas below has 7 and must count as no image.
    whole.pixels.assign(8, 255);
    SpriteAtlas noPixels;
    noPixels.width = 2;
    noPixels.height = 1;
    SpriteAtlas shortPixels = whole;
    shortPixels.pixels.pop_back();
    SpriteAtlas noSize;
    // Width and height stay at their defaults. Enough bytes alone do not make an image, so the
    // size has to be checked as well.
    noSize.pixels.assign(8, 255);

    struct Case {
        std::string name;
        const SpriteAtlas* atlas;
        bool withSprite;
        bool empty;
    };
    const std::vector<Case> cases{
        {"atlas and a sprite", &whole, true, false},
        {"no sprites", &whole, false, true},
        {"no atlas", nullptr, true, true},
        {"atlas without pixels", &noPixels, true, true},
        {"pixels short of the size", &shortPixels, true, true},
        {"pixels without a size", &noSize, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatch batch;
        batch.atlas = c.atlas;
        if (c.withSprite) {
            batch.sprites.push_back(makeSprite({0.0f, 0.0f, -1.0f}));
        }
        EXPECT_EQ(batch.empty(), c.empty);
    }
}

TEST(SpriteVertices, TwoTrianglesPerQuadWithTheSpritesAtlasCornersAndColour)
{
    SpriteBatch batch;
    Sprite a = makeSprite({0.0f, 0.0f, -1.0f});
    a.uvMin = {0.25f, 0.5f};
    a.uvMax = {0.5f, 0.75f};
    a.color = {1.0f, 0.5f, 0.25f, 0.75f};
    Sprite b = makeSprite({0.0f, 0.0f, -2.0f});
    batch.sprites = {a, b};
    // Built by hand as corners, distance and sprite index. The indices are crossed, so the first
    // quad must take its colour from `b` and the second from `a`; using the quad's own position
    // would fail.
    const std::vector<SpriteQuad> quads{
        {{1.0f, 2.0f}, {3.0f, 4.0f}, 2.0f, 1},
        {{10.0f, 20.0f}, {30.0f, 40.0f}, 1.0f, 0},
    };
    std::vector<HudVertex> vertices(1); // appended after what is there
    appendSpriteVertices(batch, quads, vertices);
    ASSERT_EQ(vertices.size(), 1 + 2 * kSpriteVerticesPerQuad);

    // Each quad is split along the diagonal from top-left to bottom-right, and both triangles
    // start at the top-left corner.
    const std::vector<glm::vec2> firstPositions{{1, 2}, {3, 2}, {3, 4}, {1, 2}, {3, 4}, {1, 4}};
    const std::vector<glm::vec2> secondPositions{{10, 20}, {30, 20}, {30, 40}, {10, 20}, {30, 40}, {10, 40}};
    const std::vector<glm::vec2> secondUvs{{0.25f, 0.5f}, {0.5f, 0.5f},  {0.5f, 0.75f},
                                           {0.25f, 0.5f}, {0.5f, 0.75f}, {0.25f, 0.75f}};
    for (std::size_t i = 0; i < kSpriteVerticesPerQuad; ++i) {
        SCOPED_TRACE(i);
        // One vertex was there already, so with six per quad the first quad fills entries 1 to 6
        // and the second 7 to 12.
        const HudVertex& first = vertices[1 + i];
        const HudVertex& second = vertices[1 + kSpriteVerticesPerQuad + i];
        EXPECT_EQ(first.position, firstPositions[i]);
        EXPECT_EQ(first.color, b.color);
        EXPECT_EQ(second.position, secondPositions[i]);
        EXPECT_EQ(second.uv, secondUvs[i]);
        EXPECT_EQ(second.color, a.color);
    }
}

} // namespace
} // namespace orvane::render
