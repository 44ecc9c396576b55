/*
 * Drives the drawing entries of the script API table (rectangles, texts, widgets, screen size,
 * debug shapes) and reads the results back from the objects they draw into. The fixture hands a
 * canvas and a debug list to the runner and runs one step; its tests then call the table and look
 * at the last or only item that was added. The final test calls a table with no canvas or debug
 * list behind it and expects neutral answers.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/HudCanvas.h>

#include "scripting/CallbackFixture.h"

namespace orvane::test {
namespace {

class HudCallbacks : public CallbackTest {
protected:
    HudCallbacks()
    {
        runner.setHud(&hud);
        runner.setDebugDraw(&debug);
        runner.update(kScriptStep, kScriptStep);
    }

    // The runner gets the addresses of these two, so what a callback adds can be read here right
    // after the call, without another update.
    HudCanvas hud;
    DebugDraw debug;
    // Read as x, y, width and height. For aligned text the height doubles as the text size, so 40
    // comes back as size 40.
    const float rect[4] = {10.0f, 20.0f, 300.0f, 40.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(HudCallbacks, RectanglesAndTextsGoToTheStepsHud)
{
    api->drawRect(user(), rect, red);
    // x, y and the text size, in one array.
    const float at[3] = {5.0f, 6.0f, 18.0f};
    api->drawText(user(), "score", at, red);
    ASSERT_EQ(hud.rects.size(), 1u);
    EXPECT_EQ(hud.rects[0].position, glm::vec2(10.0f, 20.0f));
    EXPECT_EQ(hud.rects[0].size, glm::vec2(300.0f, 40.0f));
    EXPECT_EQ(hud.rects[0].color, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(hud.texts.size(), 1u);
    EXPECT_EQ(hud.texts[0].text, "score");
    EXPECT_EQ(hud.texts[0].position, glm::vec2(5.0f, 6.0f));
    EXPECT_EQ(hud.texts[0].size, 18.0f);
    EXPECT_EQ(hud.texts[0].align, HudCanvas::Align::Left);
    EXPECT_EQ(hud.texts[0].width, 0.0f);

    // Alignment numbers outside 0 to 2 go to the nearer end: 7 ends up as Right and -3 as Left.
    struct Case {
        int align;
        HudCanvas::Align expected;
    };
    for (const Case& c :
         {Case{0, HudCanvas::Align::Left}, Case{1, HudCanvas::Align::Center}, Case{2, HudCanvas::Align::Right},
          Case{7, HudCanvas::Align::Right}, Case{-3, HudCanvas::Align::Left}}) {
        SCOPED_TRACE(c.align);
        api->drawTextAligned(user(), "title", rect, c.align, red);
        const HudCanvas::Text& text = hud.texts.back();
        EXPECT_EQ(text.align, c.expected);
        EXPECT_EQ(text.position, glm::vec2(10.0f, 20.0f));
        EXPECT_EQ(text.width, 300.0f);
        EXPECT_EQ(text.size, 40.0f);
    }

    // Null arguments draw nothing.
    const std::size_t items = hud.rects.size() + hud.texts.size();
    // Each call leaves out one pointer. The count covers both lists together, so one comparison at
    // the end catches an item added to either.
    api->drawRect(user(), nullptr, red);
    api->drawRect(user(), rect, nullptr);
    api->drawText(user(), nullptr, at, red);
    api->drawText(user(), "x", nullptr, red);
    api->drawTextAligned(user(), "x", rect, 0, nullptr);
    EXPECT_EQ(hud.rects.size() + hud.texts.size(), items);

    float size[2] = {};
    // Just the width is changed; 720 is the height the canvas already had, so both numbers must
    // come from the canvas.
    hud.width = 1920.0f;
    api->screenSize(user(), size);
    EXPECT_EQ(size[0], 1920.0f);
    EXPECT_EQ(size[1], 720.0f);
}

TEST_F(HudCallbacks, WidgetsDrawAndReportThroughTheGameUi)
{
    // No mouse button was set for the step, so the button answers 0, with a rectangle or without
    // one.
    EXPECT_EQ(api->ui(user(), 0, "Play", rect, nullptr, nullptr), 0);
    EXPECT_EQ(api->ui(user(), 0, "Play", nullptr, nullptr, nullptr), 0);
    // Without a click the checkbox must leave the caller's value as it was.
    float checked = 1.0f;
    EXPECT_EQ(api->ui(user(), 1, "Sound", rect, &checked, nullptr), 0);
    EXPECT_EQ(checked, 1.0f);
    // Kind 3 answers 1 even without a text, while the unknown kind 9 answers 0.
    EXPECT_EQ(api->ui(user(), 3, nullptr, rect, nullptr, nullptr), 1);
    EXPECT_EQ(api->ui(user(), 9, "x", rect, nullptr, nullptr), 0);

    // The slider keeps its value within the range and writes it back.
    float volume = 3.0f;
    const float range[2] = {0.0f, 1.0f};
    api->ui(user(), 2, "Volume", rect, &volume, range);
    EXPECT_LE(volume, 1.0f);
    // The slider needs both its value and its range; with either one null it answers 0.
    EXPECT_EQ(api->ui(user(), 2, "Volume", rect, &volume, nullptr), 0);
    EXPECT_EQ(api->ui(user(), 2, "Volume", rect, nullptr, range), 0);

    // For a label the value picks the alignment. Fractions are cut off (1.9 counts as 1, Center),
    // and numbers past the ends go to the nearer one (40 is Right, -5 is Left). NaN must be caught
    // before any conversion to int, which C++ leaves undefined for it, and gives Left.
    struct Case {
        float value;
        HudCanvas::Align expected;
    };
    for (const Case& c : {Case{0.0f, HudCanvas::Align::Left}, Case{1.9f, HudCanvas::Align::Center},
                          Case{2.0f, HudCanvas::Align::Right}, Case{40.0f, HudCanvas::Align::Right},
                          Case{-5.0f, HudCanvas::Align::Left}, Case{std::nanf(""), HudCanvas::Align::Left}}) {
        SCOPED_TRACE(c.value);
        // A copy, since ui takes a pointer it may write through and the case is const.
        float align = c.value;
        EXPECT_EQ(api->ui(user(), 4, "Label", rect, &align, nullptr), 1);
        EXPECT_EQ(hud.texts.back().text, "Label");
        EXPECT_EQ(hud.texts.back().align, c.expected);
        EXPECT_EQ(hud.texts.back().color, glm::vec4(1.0f));
    }
    EXPECT_EQ(api->ui(user(), 4, "Plain", rect, nullptr, nullptr), 1);
    EXPECT_EQ(hud.texts.back().align, HudCanvas::Align::Left);

    const float accent[3] = {0.2f, 0.4f, 0.6f};
    // A size of 4 is not used as given: the label comes out at 22. The later 30 is taken as it is,
    // and the null accent beside it does not stop the size from being applied.
    api->uiStyle(user(), accent, 4.0f);
    api->ui(user(), 4, "Small", rect, nullptr, nullptr);
    EXPECT_EQ(hud.texts.back().size, 22.0f);
    api->uiStyle(user(), nullptr, 30.0f);
    api->ui(user(), 4, "Large", rect, nullptr, nullptr);
    EXPECT_EQ(hud.texts.back().size, 30.0f);
}

TEST_F(HudCallbacks, DebugShapesAreKeptForTheStepUpToTheListLimit)
{
    const float a[3] = {1.0f, 2.0f, 3.0f};
    const float b[3] = {-4.0f, 5.0f, -6.0f};
    // Kinds 0, 1 and 2 add a line, a box and a sphere. Kind 3 and the two calls with a null
    // pointer add nothing, so each list holds one item.
    api->debugDraw(user(), 0, a, b, red);
    api->debugDraw(user(), 1, a, b, red);
    api->debugDraw(user(), 2, a, b, red);
    api->debugDraw(user(), 3, a, b, red);
    api->debugDraw(user(), 0, nullptr, b, red);
    api->debugDraw(user(), 0, a, b, nullptr);
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_EQ(debug.lines[0].to, glm::vec3(-4.0f, 5.0f, -6.0f));
    ASSERT_EQ(debug.boxes.size(), 1u);
    // Signs are dropped from the second vector: (-4, 5, -6) becomes a half size of (4, 5, 6), and
    // the sphere's radius is 4.
    EXPECT_EQ(debug.boxes[0].halfSize, glm::vec3(4.0f, 5.0f, 6.0f));
    ASSERT_EQ(debug.spheres.size(), 1u);
    EXPECT_EQ(debug.spheres[0].radius, 4.0f);

    // One line is already in the list, so 19,999 of these 20,000 fit. The newest is dropped, not
    // the oldest: the last one kept ends at x = 19,999.
    for (int line = 1; line <= 20'000; ++line) {
        const float to[3] = {static_cast<float>(line), 0.0f, 0.0f};
        api->debugDraw(user(), 0, a, to, red);
    }
    ASSERT_EQ(debug.lines.size(), 20'000u);
    EXPECT_EQ(debug.lines.back().to.x, 19'999.0f);
}

TEST(HudCallbacksWithoutServices, DrawNothingAndReportAZeroScreen)
{
    const BareProbe bare;
    const script::EngineApi* api = bare.api;
    const float four[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    api->drawRect(api->user, four, four);
    api->drawText(api->user, "x", four, four);
    api->debugDraw(api->user, 0, four, four, four);
    // Starts at 9 so that the zeros below must have been written by the call.
    float size[2] = {9.0f, 9.0f};
    api->screenSize(api->user, size);
    EXPECT_EQ(size[0], 0.0f);
    EXPECT_EQ(size[1], 0.0f);
    // Widgets still answer without a canvas.
    EXPECT_EQ(api->ui(api->user, 3, "panel", four, nullptr, nullptr), 1);
}

} // namespace
} // namespace orvane::test
