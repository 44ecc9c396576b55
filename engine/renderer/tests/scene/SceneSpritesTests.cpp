// Sprites in whole frames of the frame driver, captured on lavapipe with validation
// and synchronisation validation on: where a sprite lands, when the "Sprites" pass
// runs, and the atlas made again when its revision changes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/render/SpriteBatch.h>

#include "scene/ScenePictureTest.h"

namespace orvane::render::test {
namespace {

constexpr std::uint32_t kSpriteFrameSide = 64;

// Adds a scene, a camera and settings that a test adjusts before calling capture(). GoogleTest
// constructs a new fixture for each test, so changed settings do not carry over.
class SceneSpritesTest : public ScenePictureTest {
protected:
    void SetUp() override
    {
        // Has to run first, as it creates the renderer that capture() uses.
        ScenePictureTest::SetUp();
        settings.fxaa = false; // sharp sprite edges
        settings.bloom = false;
    }

    // Hides the base class's overloads of the same name, so the call inside has to be qualified.
    CapturedImage capture()
    {
        return ScenePictureTest::capture(scene, camera, kSpriteFrameSide, kSpriteFrameSide, settings);
    }

    // Truncates to whole pixels, so a pixel centre such as 40.5 maps to column 40.
    static Rgb pixelAt(const CapturedImage& image, float x, float y)
    {
        return pixel(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }

    static bool isRed(Rgb rgb) { return rgb.r > 200 && rgb.g < 40 && rgb.b < 40; }

    // All four texels have the same opaque colour, so filtering inside the sprite cannot change
    // it. The revision keeps its default value.
    static SpriteAtlas solidAtlas(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        SpriteAtlas atlas;
        atlas.width = 2;
        atlas.height = 2;
        for (int i = 0; i < 4; ++i) {
            atlas.pixels.insert(atlas.pixels.end(), {r, g, b, 255});
        }
        return atlas;
    }

    Scene scene{"Sprites"};
    // The aspect of 1 matches the square frame, and the position differs from the base class's
    // cameraPosition, which this fixture does not use.
    CameraView camera = makeCameraView(glm::mat4(1.0f), 60.0f, 0.05f, 1.0f); // at the origin, looking down -Z
    RenderSettings settings;
};

// layoutSprites provides the expected quad, and the captured frame has to be red inside it and not
// red just outside.
TEST_F(SceneSpritesTest, ARedAtlasSpriteAppearsAtItsProjectedPosition)
{
    const SpriteAtlas atlas = solidAtlas(255, 0, 0);
    SpriteBatch batch;
    batch.atlas = &atlas;
    Sprite sprite;
    // Projects to about column 48.6, row 20.9: 0.6 / (2 × tan 30°) ≈ 0.52 across and 0.4 / (2 ×
    // tan 30°) ≈ 0.35 up.
    sprite.position = {0.6f, 0.4f, -2.0f}; // up and to the right
    sprite.size = 12.0f;
    batch.sprites = {sprite};
    // The settings hold plain pointers to the batch and, through it, to the atlas, so both have to
    // outlive the captures.
    settings.sprites = &batch;

    const std::vector<SpriteQuad> quads = layoutSprites(batch, camera, glm::vec2(kSpriteFrameSide));
    ASSERT_EQ(quads.size(), 1u);
    const SpriteQuad quad = quads[0];
    ASSERT_GT(quad.min.x, kSpriteFrameSide / 2.0f) << "the fixture puts it in the top-right quarter";
    ASSERT_LT(quad.max.y, kSpriteFrameSide / 2.0f);

    // Takes a reference frame without sprites and puts the batch back before returning. It has to
    // run before the capture below, since stats and passes describe the latest frame.
    const std::uint32_t drawsWithout = [&] {
        settings.sprites = nullptr;
        capture();
        settings.sprites = &batch;
        return renderer->stats().draw.draws;
    }();
    const CapturedImage image = capture();
    ASSERT_EQ(image.pixels.size(), std::size_t(kSpriteFrameSide) * kSpriteFrameSide * 4);
    const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back(), "Sprites");
    EXPECT_EQ(renderer->stats().draw.draws, drawsWithout + 1);

    // Every pixel whose centre lies inside the quad is red, the ring around it is not.
    for (float y = quad.min.y + 0.5f; y < quad.max.y; y += 1.0f) {
        for (float x = quad.min.x + 0.5f; x < quad.max.x; x += 1.0f) {
            EXPECT_TRUE(isRed(pixelAt(image, x, y))) << "inside at " << x << ", " << y;
        }
    }
    // Samples half a pixel outside each side. One t serves both directions because the sprite has
    // a single size and its quad is square.
    for (float t = 0.5f; t < quad.max.x - quad.min.x; t += 1.0f) {
        EXPECT_FALSE(isRed(pixelAt(image, quad.min.x + t, quad.min.y - 0.5f))) << "above, " << t;
        EXPECT_FALSE(isRed(pixelAt(image, quad.min.x + t, quad.max.y + 0.5f))) << "below, " << t;
        EXPECT_FALSE(isRed(pixelAt(image, quad.min.x - 0.5f, quad.min.y + t))) << "left, " << t;
        EXPECT_FALSE(isRed(pixelAt(image, quad.max.x + 0.5f, quad.min.y + t))) << "right, " << t;
    }
    EXPECT_FALSE(isRed(pixelAt(image, kSpriteFrameSide / 2.0f, kSpriteFrameSide / 2.0f)));
}

// Each case removes one thing a sprite needs, and the frame has to match one without sprites in
// both passes and draw count.
TEST_F(SceneSpritesTest, NoSpritesPassWithoutASpriteToDraw)
{
    const SpriteAtlas atlas = solidAtlas(255, 0, 0);
    const SpriteAtlas noPixels;
    Sprite visible;
    visible.position = {0.0f, 0.0f, -2.0f};
    visible.size = 8.0f;
    Sprite behind = visible;
    // The camera looks along -Z, so +2 lies behind it and the sprite is culled.
    behind.position.z = 2.0f;

    struct Case {
        std::string name;
        bool set;
        const SpriteAtlas* atlas;
        std::vector<Sprite> sprites;
    };
    const std::vector<Case> cases{
        {"no batch", false, &atlas, {visible}},          {"no sprites", true, &atlas, {}},
        {"no atlas", true, nullptr, {visible}},          {"an atlas without pixels", true, &noPixels, {visible}},
        {"every sprite culled", true, &atlas, {behind}},
    };
    settings.sprites = nullptr;
    capture();
    const std::uint32_t drawsWithout = renderer->stats().draw.draws;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatch batch;
        batch.atlas = c.atlas;
        batch.sprites = c.sprites;
        settings.sprites = c.set ? &batch : nullptr;
        capture();
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(std::count(passes.begin(), passes.end(), "Sprites"), 0);
        EXPECT_EQ(renderer->stats().draw.draws, drawsWithout);
    }
}

// The batch keeps pointing at the same atlas object while its contents change, so the revision is
// what announces the new pixels.
TEST_F(SceneSpritesTest, ANewRevisionOfTheAtlasShowsInTheNextFrame)
{
    SpriteAtlas atlas = solidAtlas(255, 0, 0);
    SpriteBatch batch;
    batch.atlas = &atlas;
    Sprite sprite;
    sprite.position = {0.0f, 0.0f, -2.0f};
    sprite.size = 16.0f;
    batch.sprites = {sprite};
    settings.sprites = &batch;
    const glm::vec2 centre(kSpriteFrameSide / 2.0f + 0.5f);

    EXPECT_TRUE(isRed(pixelAt(capture(), centre.x, centre.y)));
    // The revisions become 256, 1 and 256, so a lower number has to count as a change just as a
    // higher one does.
    for (std::uint8_t green : {std::uint8_t{255}, std::uint8_t{0}, std::uint8_t{255}}) {
        SCOPED_TRACE(int(green));
        atlas = solidAtlas(0, green, 255 - green);
        // Set after the assignment above, which replaces the whole atlas including its revision.
        atlas.revision = green + 1u;
        const Rgb seen = pixelAt(capture(), centre.x, centre.y);
        // The tolerance of 2 allows for rounding on the way through the frame, and the low limit
        // on red rules out the first atlas still showing.
        EXPECT_NEAR(seen.g, green, 2);
        EXPECT_NEAR(seen.b, 255 - green, 2);
        EXPECT_LT(seen.r, 5);
    }
}

} // namespace
} // namespace orvane::render::test
