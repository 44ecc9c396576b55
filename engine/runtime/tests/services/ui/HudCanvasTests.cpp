/*
 * Checks the two draw lists that are filled during a step and then cleared: HudCanvas, where
 * rectangles and texts are numbered from one counter, and DebugDraw, where each list has its own
 * limit.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/HudCanvas.h>

namespace orvane::runtime_tests {
namespace {

TEST(HudCanvas, RectanglesAndTextsShareOneDrawOrder)
{
    HudCanvas hud;
    EXPECT_TRUE(hud.empty());
    hud.addRect({0, 0}, {10, 10}, {1, 0, 0, 1});
    hud.addText({1, 1}, 22.0f, {1, 1, 1, 1}, "score", HudCanvas::Align::Center, 50.0f);
    hud.addRect({2, 2}, {5, 5}, {0, 1, 0, 1});
    ASSERT_EQ(hud.rects.size(), 2u);
    ASSERT_EQ(hud.texts.size(), 1u);
    // The text covers the first rectangle and lies under the second.
    EXPECT_EQ(hud.rects[0].order, 0u);
    EXPECT_EQ(hud.texts[0].order, 1u);
    EXPECT_EQ(hud.rects[1].order, 2u);
    EXPECT_EQ(hud.texts[0].text, "score");
    EXPECT_EQ(hud.texts[0].align, HudCanvas::Align::Center);

    // clear() empties the lists and restarts the order at 0, but width and scale describe the
    // screen and must survive it.
    hud.width = 1920.0f;
    hud.scale = 2.0f;
    hud.clear();
    EXPECT_TRUE(hud.empty());
    EXPECT_EQ(hud.nextOrder, 0u);
    EXPECT_EQ(hud.width, 1920.0f);
    EXPECT_EQ(hud.scale, 2.0f);
    hud.addText({0, 0}, 10.0f, {1, 1, 1, 1}, "again", HudCanvas::Align::Left, 0.0f);
    EXPECT_EQ(hud.texts[0].order, 0u);
}

TEST(DebugDraw, ListsAreCappedPerStepAndStoreAbsoluteSizes)
{
    DebugDraw draw;
    EXPECT_TRUE(draw.empty());
    // Negative sizes are accepted and stored as their absolute values.
    EXPECT_TRUE(draw.addBox({0, 0, 0}, {-1, 2, -3}, {1, 1, 1, 1}));
    EXPECT_TRUE(draw.addSphere({0, 0, 0}, -0.5f, {1, 1, 1, 1}));
    EXPECT_EQ(draw.boxes[0].halfSize, glm::vec3(1, 2, 3));
    EXPECT_EQ(draw.spheres[0].radius, 0.5f);

    std::size_t accepted = 0;
    // Offers five lines more than fit; those last five are refused, and the list stays at its
    // limit.
    for (std::size_t i = 0; i < DebugDraw::kMaxItemsPerList + 5; ++i) {
        accepted += draw.addLine({0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1}) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 20000u);
    EXPECT_EQ(draw.lines.size(), 20000u);
    // The other lists have their own room.
    EXPECT_TRUE(draw.addBox({0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}));

    draw.clear();
    EXPECT_TRUE(draw.empty());
    // The line list was full, so this succeeds only because clear() made room again.
    EXPECT_TRUE(draw.addLine({0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1}));
}

} // namespace
} // namespace orvane::runtime_tests
