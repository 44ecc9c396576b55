// The "HUD" pass in whole frames captured on lavapipe with validation on: where a
// rectangle and a glyph land in the picture, and that a HUD of spaces still adds the
// pass without changing a pixel.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/passes/HudPass.h>
#include <orvane/runtime/HudCanvas.h>

#include "hud/HudFont.h"
#include "scene/ScenePictureTest.h"

namespace orvane::render::test {
namespace {

constexpr std::uint32_t kHudCaptureSide = 64;

class HudPictureTest : public ScenePictureTest {
protected:
    // An empty scene with `hud` over it (none when null), 64 x 64.
    CapturedImage captureHud(const HudCanvas* hud)
    {
        RenderSettings settings;
        settings.hud = hud;
        return capture(Scene("Empty"), kHudCaptureSide, kHudCaptureSide, settings);
    }
};

TEST_F(HudPictureTest, ARectangleOnTheDefaultCanvasColoursItsQuadrantOnly)
{
    HudCanvas hud; // 1280 x 720 reference
    hud.addRect({0.0f, 0.0f}, {640.0f, 360.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    const CapturedImage image = captureHud(&hud);
    ASSERT_EQ(image.pixels.size(), std::size_t(kHudCaptureSide) * kHudCaptureSide * 4);
    ASSERT_FALSE(sceneRenderer->lastFramePasses().empty());
    EXPECT_EQ(sceneRenderer->lastFramePasses().back(), "HUD");

    for (std::uint32_t y = 0; y < kHudCaptureSide; ++y) {
        for (std::uint32_t x = 0; x < kHudCaptureSide; ++x) {
            const bool inside = x < kHudCaptureSide / 2 && y < kHudCaptureSide / 2;
            const Rgb p = pixel(image, x, y);
            ASSERT_EQ(p.r == 255 && p.g == 0 && p.b == 0, inside)
                << x << ", " << y << ": " << p.r << " " << p.g << " " << p.b;
        }
    }
}

TEST_F(HudPictureTest, AGlyphCoversOnlyItsMeasuredBox)
{
    // Canvas units are the capture's pixels; a black backdrop, then a white "A".
    const glm::vec2 at(12.0f, 6.0f);
    const float size = 48.0f;
    HudCanvas hud;
    hud.width = float(kHudCaptureSide);
    hud.height = float(kHudCaptureSide);
    hud.addRect({0.0f, 0.0f}, {hud.width, hud.height}, {0.0f, 0.0f, 0.0f, 1.0f});
    hud.addText(at, size, glm::vec4(1.0f), "A", HudCanvas::Align::Left, 0.0f);
    const CapturedImage image = captureHud(&hud);
    ASSERT_EQ(image.pixels.size(), std::size_t(kHudCaptureSide) * kHudCaptureSide * 4);

    // The box: the measured width, one line of the text size; a pixel of slack for
    // the glyph's oversampling filter.
    const float width = HudFont().measure("A", size);
    const auto inBox = [&](std::uint32_t x, std::uint32_t y) {
        return float(x) + 1.0f >= at.x - 1.0f && float(x) <= at.x + width + 1.0f && float(y) + 1.0f >= at.y - 1.0f &&
               float(y) <= at.y + size + 1.0f;
    };
    std::uint32_t covered = 0;
    for (std::uint32_t y = 0; y < kHudCaptureSide; ++y) {
        for (std::uint32_t x = 0; x < kHudCaptureSide; ++x) {
            const Rgb p = pixel(image, x, y);
            if (!inBox(x, y)) {
                ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0) << x << ", " << y;
            } else if (p.r > 128) {
                ++covered;
                EXPECT_EQ(p.r, p.g);
                EXPECT_EQ(p.r, p.b);
            }
        }
    }
    // An "A" about 30 pixels tall and 28 wide: a good share of its box, far from all of it.
    EXPECT_GT(covered, 150u);
    EXPECT_LT(covered, 28u * 48u / 2u);
    // The crossbar's middle is drawn, the gap between the legs below it is not.
    EXPECT_GT(pixel(image, std::uint32_t(at.x + width / 2.0f), std::uint32_t(at.y + 30.0f)).r, 128);
    EXPECT_EQ(pixel(image, std::uint32_t(at.x + width / 2.0f), std::uint32_t(at.y + 36.0f)).r, 0);
}

TEST_F(HudPictureTest, AHudOfSpacesAddsThePassAndChangesNoPixel)
{
    const CapturedImage without = captureHud(nullptr);
    const std::uint32_t drawsWithout = renderer->stats().draw.draws;
    EXPECT_NE(sceneRenderer->lastFramePasses().back(), "HUD");

    HudCanvas empty;
    captureHud(&empty);
    EXPECT_NE(sceneRenderer->lastFramePasses().back(), "HUD") << "an empty canvas adds no pass";

    HudCanvas spaces;
    spaces.addText({10.0f, 10.0f}, 40.0f, glm::vec4(1.0f), "  \xC2\xA0 ", HudCanvas::Align::Center, 100.0f);
    const CapturedImage with = captureHud(&spaces);
    EXPECT_EQ(sceneRenderer->lastFramePasses().back(), "HUD");
    EXPECT_EQ(renderer->stats().draw.draws, drawsWithout + 1);
    EXPECT_EQ(with.pixels, without.pixels);
}

TEST(HudPassTest, TheFlagWordSaysWhetherTheShaderEncodesItsOutput)
{
    using gpu::Format;
    EXPECT_EQ(hudWords(7, Format::SRGBA8_UNORM), (PushWords{7, kLinearClampSamplerIndex, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hudWords(7, Format::SBGRA8_UNORM)[3], 0u);
    EXPECT_EQ(hudWords(7, Format::BGRA8_UNORM), (PushWords{7, kLinearClampSamplerIndex, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(hudWords(7, Format::RGBA16_FLOAT)[3], 1u);
}

} // namespace
} // namespace orvane::render::test
