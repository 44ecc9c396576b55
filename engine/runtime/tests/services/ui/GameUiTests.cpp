/*
 * Exercises GameUi, whose widgets are declared anew in every step: beginStep() takes in input and
 * navigation, then each widget call reacts and draws in one go. What carries over between steps is
 * the pressed widget, the focus, the number of widgets declared, and the input counters and mouse
 * position to compare with. Tests of clicks and focus therefore begin with a step that only sets
 * this baseline, and they change the input before calling step(). Harness bundles input, canvas
 * and UI; the tests check what the widgets return and which rectangles and texts land on the
 * canvas.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/input/InputState.h>
#include <orvane/runtime/GameUi.h>
#include <orvane/runtime/HudCanvas.h>

namespace orvane::runtime_tests {
namespace {

using Nav = GameUi::Navigation;

// Rows are 50 apart but 40 high, which leaves a gap of 10 between them. Row 1 covers y from 50 to
// 90 and has its centre at (50, 70).
glm::vec4 rowRect(int index)
{
    return {0.0f, 50.0f * static_cast<float>(index), 100.0f, 40.0f};
}

// A rectangle is packed as x, y, width, height, so z and w are sizes and not the far corner.
glm::vec2 centreOf(glm::vec4 rect)
{
    return {rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f};
}

// One game's UI over one input state and canvas, stepped like the behaviour runner does.
struct Harness {
    InputState input;
    HudCanvas hud;
    GameUi ui;

    Harness() { input.setMousePosition({500.0f, 500.0f}); } // parked away from every widget

    // Clearing the canvas first means that its lists hold the drawing of one step only, which lets
    // tests index rects and texts from 0.
    void step(Nav nav = {})
    {
        hud.clear();
        ui.beginStep(&input, &hud, nav);
    }
    void left(bool down) { input.setMouseButton(MouseButton::Left, down); }

    // Three buttons in a column; the index of the activated one, or -1.
    int buttons(int count = 3)
    {
        int activated = -1;
        // The loop goes on after an activation so that all count buttons are declared in every
        // step; focus navigation in the next step depends on that number.
        for (int i = 0; i < count; ++i) {
            if (ui.button("Button " + std::to_string(i), rowRect(i))) {
                activated = i;
            }
        }
        return activated;
    }
};

TEST(GameUi, EdgesCompareCountersWithTheLastStepAndTheFirstStepHasNone)
{
    Harness h;
    h.input.setKey(Key::W, true);
    h.left(true);
    h.left(false);
    h.input.setGamepadButton(GamepadButton::A, true);
    h.step();
    // W, A and the left button have all changed before this first step, but there are no earlier
    // counters to compare with, so no edge is reported.
    EXPECT_FALSE(h.ui.keyPressed(Key::W));
    EXPECT_FALSE(h.ui.pressed(MouseButton::Left));
    EXPECT_FALSE(h.ui.released(MouseButton::Left));
    EXPECT_FALSE(h.ui.padPressed(GamepadButton::A));

    // A click made entirely between two steps shows as both edges.
    h.input.setKey(Key::W, false);
    h.input.setKey(Key::W, true);
    h.left(true);
    h.left(false);
    h.input.setGamepadButton(GamepadButton::A, false);
    h.input.setGamepadButton(GamepadButton::A, true);
    h.step();
    // W was down before and is down again, so comparing states would miss this press; the counter
    // has moved on and shows it.
    EXPECT_TRUE(h.ui.keyPressed(Key::W));
    EXPECT_TRUE(h.ui.pressed(MouseButton::Left));
    EXPECT_TRUE(h.ui.released(MouseButton::Left));
    EXPECT_TRUE(h.ui.padPressed(GamepadButton::A));
    EXPECT_FALSE(h.ui.keyPressed(Key::A));

    // W is still held here. Without a new change the counters match those of the last step, so the
    // edges are gone.
    h.step();
    EXPECT_FALSE(h.ui.keyPressed(Key::W));
    EXPECT_FALSE(h.ui.pressed(MouseButton::Left));
}

TEST(GameUi, TheMouseIsScaledToHudPixelsAndAbsentWithoutInput)
{
    Harness h;
    h.hud.scale = 1.5f;
    h.input.setMousePosition({100.0f, 40.0f});
    h.step();
    EXPECT_EQ(h.ui.mouse(), glm::vec2(150.0f, 60.0f));
    h.ui.beginStep(nullptr, &h.hud);
    EXPECT_EQ(h.ui.mouse(), glm::vec2(-1.0f, -1.0f));
    EXPECT_FALSE(h.ui.button("A", {-10.0f, -10.0f, 100.0f, 100.0f}));
}

TEST(GameUi, AClickActivatesOnlyWhenPressedAndReleasedOverTheSameButton)
{
    Harness h;
    // Sets the counter baseline. Without it the first press would fall into a step that reports no
    // edges.
    h.step();
    h.buttons();

    // Down over button 0, up over button 1: nothing.
    h.input.setMousePosition(centreOf(rowRect(0)));
    h.left(true);
    h.step();
    EXPECT_EQ(h.buttons(), -1);
    // The press still belongs to button 0 while the mouse is elsewhere, so neither this move nor
    // the release below activates button 1.
    h.input.setMousePosition(centreOf(rowRect(1)));
    h.step();
    EXPECT_EQ(h.buttons(), -1);
    h.left(false);
    h.step();
    EXPECT_EQ(h.buttons(), -1);

    // Down outside every button, up over one: nothing.
    h.input.setMousePosition({300.0f, 300.0f});
    h.left(true);
    h.step();
    EXPECT_EQ(h.buttons(), -1);
    h.input.setMousePosition(centreOf(rowRect(2)));
    h.left(false);
    h.step();
    EXPECT_EQ(h.buttons(), -1);

    // A whole click between two steps over button 1, and a held click over button 2.
    h.input.setMousePosition(centreOf(rowRect(1)));
    h.left(true);
    h.left(false);
    h.step();
    // Both edges arrive in one step, so press and release are handled in the same button call. The
    // held click below needs two steps and activates only in the second.
    EXPECT_EQ(h.buttons(), 1);
    h.input.setMousePosition(centreOf(rowRect(2)));
    h.left(true);
    h.step();
    EXPECT_EQ(h.buttons(), -1);
    h.left(false);
    h.step();
    EXPECT_EQ(h.buttons(), 2);
}

TEST(GameUi, AWidgetKeepsItsIdentityWhileItsRoundedPositionStays)
{
    struct Case {
        std::string name;
        float releaseX; // x of the button when the button is released over it
        bool activated;
    };
    // The button is pressed at x = 10.4, which rounds to 10. Released at 10.2 it still rounds to
    // 10 and is the same widget; at 11.0 it is a new one that never saw the press. The mouse at x
    // = 50 is inside the button in both cases, so only identity decides.
    const std::vector<Case> cases{
        {"same rounded position", 10.2f, true},
        {"moved by a pixel", 11.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.input.setMousePosition({50.0f, 20.0f});
        h.step();
        h.left(true);
        h.step();
        EXPECT_FALSE(h.ui.button("Play", {10.4f, 0.0f, 100.0f, 40.0f}));
        h.left(false);
        h.step();
        EXPECT_EQ(h.ui.button("Play", {c.releaseX, 0.0f, 100.0f, 40.0f}), c.activated);
    }
}

TEST(GameUi, FocusWalksTheWidgetsInDeclarationOrderAndWraps)
{
    struct Case {
        std::string name;
        std::vector<Nav> moves;
        int submitted; // the button that Submit activates afterwards, -1 for none
    };
    const Nav up{.up = true};
    const Nav down{.down = true};
    // With three buttons, up then down goes from none to 2 and wraps to 0; down then up goes from
    // none to 0 and wraps to 2.
    const std::vector<Case> cases{
        {"no focus at first", {}, -1},
        {"up from none focuses the last", {up}, 2},
        {"down from none focuses the first", {down}, 0},
        {"down walks forward", {down, down}, 1},
        {"down on the last wraps to the first", {up, down}, 0},
        {"up on the first wraps to the last", {down, up}, 2},
        {"up walks back", {up, up}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Declares the buttons once before any navigation, because "up from none" can only find
        // the last widget when the count from the previous step is known.
        h.step();
        h.buttons();
        for (const Nav& move : c.moves) {
            h.step(move);
            // Moving the focus alone must not activate anything; that takes Submit.
            EXPECT_EQ(h.buttons(), -1);
        }
        h.step(Nav{.submit = true});
        EXPECT_EQ(h.buttons(), c.submitted);
    }
}

TEST(GameUi, MovingTheMouseDropsTheFocus)
{
    Harness h;
    h.step();
    h.buttons();
    h.step(Nav{.down = true});
    h.buttons();
    h.input.setMousePosition({510.0f, 500.0f});
    // The mouse went from 500 to 510, which clears the focus on button 0, so Submit has no target.
    h.step(Nav{.submit = true});
    EXPECT_EQ(h.buttons(), -1);

    // Also in the step in which the navigation moved it.
    h.input.setMousePosition({520.0f, 500.0f});
    h.step(Nav{.down = true, .submit = true});
    EXPECT_EQ(h.buttons(), -1);

    // Nothing is compared before the first step with input.
    GameUi ui;
    HudCanvas hud;
    ui.beginStep(nullptr, &hud);
    ui.button("A", rowRect(0));
    ui.beginStep(nullptr, &hud, Nav{.down = true});
    ui.button("A", rowRect(0));
    // The steps without input left the focus on "A". This is the first mouse position the UI sees,
    // so it does not count as a movement and the focus survives for Submit.
    ui.beginStep(&h.input, &hud, Nav{.submit = true});
    EXPECT_TRUE(ui.button("A", rowRect(0)));
}

TEST(GameUi, FocusBeyondTheDeclaredWidgetsMovesToTheLast)
{
    Harness h;
    h.step();
    h.buttons();
    h.step(Nav{.up = true}); // the third
    h.buttons(2);
    h.step(Nav{.submit = true});
    // The focus was on index 2, but the last step declared only two buttons, so it is pulled back
    // to index 1 before Submit applies.
    EXPECT_EQ(h.buttons(2), 1);

    // Labels and panels take no focus slot.
    h.step(Nav{.down = true, .submit = true});
    h.ui.label("Title", rowRect(0), HudCanvas::Align::Center, {1, 1, 1, 1});
    h.ui.panel({0, 0, 100, 100});
    // Down from index 1 wraps to 0 and Submit acts in the same step. If the label or panel took a
    // slot, index 0 would not be a button and the result would be -1.
    EXPECT_EQ(h.buttons(2), 0);
}

TEST(GameUi, ButtonsDrawIdleHotAndHeld)
{
    Harness h;
    const glm::vec4 rect{20.0f, 30.0f, 200.0f, 50.0f};
    const glm::vec4 accent(h.ui.style().accent, 1.0f);
    h.step();
    h.ui.button("Go", rect);
    ASSERT_EQ(h.hud.rects.size(), 1u);
    EXPECT_EQ(h.hud.rects[0].color, glm::vec4(0.16f, 0.17f, 0.21f, 0.92f));
    ASSERT_EQ(h.hud.texts.size(), 1u);
    const HudCanvas::Text& label = h.hud.texts[0];
    // The text is centred by a line height of 1.15 times its size: 22 * 1.15 = 25.3, which leaves
    // 24.7 of the 50 pixels, half of it above, so y is 42.35.
    EXPECT_EQ(label.position, glm::vec2(20.0f, 30.0f + (50.0f - 22.0f * 1.15f) * 0.5f));
    EXPECT_EQ(label.width, 200.0f);
    EXPECT_EQ(label.size, 22.0f);
    EXPECT_EQ(label.align, HudCanvas::Align::Center);
    EXPECT_EQ(label.color, glm::vec4(0.95f, 0.96f, 0.98f, 1.0f));

    h.input.setMousePosition({30.0f, 40.0f});
    h.step();
    h.ui.button("Go", rect);
    ASSERT_EQ(h.hud.rects.size(), 2u);
    EXPECT_EQ(h.hud.rects[0].color, glm::vec4(0.23f, 0.25f, 0.31f, 0.95f));
    // The accent line lies inside the bottom edge: 30 + 50 - 3 = 77.
    EXPECT_EQ(h.hud.rects[1].position, glm::vec2(20.0f, 77.0f));
    EXPECT_EQ(h.hud.rects[1].size, glm::vec2(200.0f, 3.0f));
    EXPECT_EQ(h.hud.rects[1].color, accent);

    h.left(true);
    h.step();
    h.ui.button("Go", rect);
    EXPECT_EQ(h.hud.rects[0].color, glm::vec4(h.ui.style().accent * 0.8f, 0.97f));

    // Without a canvas the button still works and draws nothing.
    h.left(false);
    h.ui.beginStep(&h.input, nullptr);
    // The press was made over this rectangle in the step before, so the release completes the
    // click.
    EXPECT_TRUE(h.ui.button("Go", rect));
}

TEST(GameUi, CheckboxMarkShowsTheValueAfterThisStepsToggle)
{
    struct Case {
        bool value;
        bool toggle;
        bool mark;
    };
    // The mark is drawn when exactly one of value and toggle is true.
    const std::vector<Case> cases{{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " toggle " << c.toggle);
        Harness h;
        const glm::vec4 rect{0.0f, 0.0f, 300.0f, 40.0f};
        h.step();
        h.ui.checkbox("VSync", c.value, rect);
        h.step(Nav{.down = true, .submit = c.toggle});
        // The return value reports the toggle, not the new state. The value passed in is const
        // here, so flipping it is left to the caller.
        EXPECT_EQ(h.ui.checkbox("VSync", c.value, rect), c.toggle);
        ASSERT_EQ(h.hud.rects.size(), c.mark ? 2u : 1u);
        // Box of side min(26, height - 6), vertically centred, 4 pixels in.
        EXPECT_EQ(h.hud.rects[0].position, glm::vec2(4.0f, 7.0f));
        EXPECT_EQ(h.hud.rects[0].size, glm::vec2(26.0f, 26.0f));
        if (c.mark) {
            EXPECT_EQ(h.hud.rects[1].position, glm::vec2(9.0f, 12.0f));
            EXPECT_EQ(h.hud.rects[1].size, glm::vec2(16.0f, 16.0f));
        }
        ASSERT_EQ(h.hud.texts.size(), 1u);
        EXPECT_EQ(h.hud.texts[0].position.x, 40.0f);
        EXPECT_EQ(h.hud.texts[0].width, 270.0f);
    }
}

// Draws the slider once focused (after one step declaring it) with this step's navigation.
struct SliderStep {
    float value;
    bool changed;
};

SliderStep stepFocusedSlider(float value, float min, float max, Nav nav)
{
    Harness h;
    const glm::vec4 rect{0.0f, 0.0f, 200.0f, 40.0f};
    h.step();
    // The first call gets its own copy because the slider writes back through its argument. A
    // value of 15 in a range up to 10 would otherwise be clamped already, and the second call
    // could not show the clamping.
    float priming = value;
    h.ui.slider("Volume", priming, min, max, rect);
    // Down gives the focus to the only widget in the same step in which left or right is applied.
    nav.down = true;
    h.step(nav);
    const bool changed = h.ui.slider("Volume", value, min, max, rect);
    return {value, changed};
}

TEST(GameUi, SliderStepsClampAndSwapItsRange)
{
    struct Case {
        std::string name;
        float value, min, max;
        Nav nav;
        float expected;
        bool changed;
    };
    // The changed flag reports a move by the user, not a correction: 0.98 + 0.05 stops at 1 and
    // counts as changed, while 15 clamped to 10 does not. After a swap, left still lowers the
    // value.
    const std::vector<Case> cases{
        {"a step is 5% of the range", 0.5f, 0.0f, 1.0f, {.right = true}, 0.55f, true},
        {"left steps down", 5.0f, 0.0f, 10.0f, {.left = true}, 4.5f, true},
        {"a step beyond the end stops there", 0.98f, 0.0f, 1.0f, {.right = true}, 1.0f, true},
        {"at the end a step changes nothing", 1.0f, 0.0f, 1.0f, {.right = true}, 1.0f, false},
        {"a value outside is clamped silently", 15.0f, 0.0f, 10.0f, {}, 10.0f, false},
        {"min above max is swapped", 15.0f, 10.0f, 0.0f, {}, 10.0f, false},
        {"swapped range steps", 5.0f, 10.0f, 0.0f, {.left = true}, 4.5f, true},
        {"an empty range only clamps", 7.0f, 3.0f, 3.0f, {.right = true}, 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SliderStep result = stepFocusedSlider(c.value, c.min, c.max, c.nav);
        EXPECT_FLOAT_EQ(result.value, c.expected);
        EXPECT_EQ(result.changed, c.changed);
    }
}

TEST(GameUi, SliderFollowsTheMouseWhileHeldAnywhere)
{
    Harness h;
    const glm::vec4 rect{100.0f, 0.0f, 200.0f, 40.0f};
    float value = 0.0f;
    h.step();
    h.ui.slider("Volume", value, 0.0f, 10.0f, rect);

    h.input.setMousePosition({150.0f, 20.0f});
    h.left(true);
    h.step();
    EXPECT_TRUE(h.ui.slider("Volume", value, 0.0f, 10.0f, rect));
    // The mouse is 50 pixels into a width of 200, a quarter of the way, so the value is 2.5 on a
    // range of 0 to 10.
    EXPECT_FLOAT_EQ(value, 2.5f);
    // Full fill colour while dragging, a quarter of the width filled.
    EXPECT_EQ(h.hud.rects[1].size, glm::vec2(50.0f, 40.0f));
    EXPECT_EQ(h.hud.rects[1].color, glm::vec4(h.ui.style().accent, 0.95f));

    h.input.setMousePosition({900.0f, 300.0f}); // far outside: clamped to the end
    h.step();
    EXPECT_TRUE(h.ui.slider("Volume", value, 0.0f, 10.0f, rect));
    EXPECT_FLOAT_EQ(value, 10.0f);
    // Still dragging, but the mouse has not moved, so the value stays at 10 and no change is
    // reported.
    h.step();
    EXPECT_FALSE(h.ui.slider("Volume", value, 0.0f, 10.0f, rect));

    h.left(false);
    h.step();
    h.ui.slider("Volume", value, 0.0f, 10.0f, rect);
    // Back over the slider with the button up: hovering must not move the value to 2.5.
    h.input.setMousePosition({150.0f, 20.0f});
    h.step();
    EXPECT_FALSE(h.ui.slider("Volume", value, 0.0f, 10.0f, rect));
    EXPECT_FLOAT_EQ(value, 10.0f);

    // An empty range never drags and draws no fill.
    float fixed = 3.0f;
    h.left(true);
    h.step();
    EXPECT_FALSE(h.ui.slider("Fixed", fixed, 3.0f, 3.0f, rect));
    EXPECT_EQ(fixed, 3.0f);
    // The fill keeps its place as the second rectangle, only with zero width, so the index stays
    // valid.
    EXPECT_EQ(h.hud.rects[1].size.x, 0.0f);
}

TEST(GameUi, SliderValueTextHasFewerDecimalsForLargerValues)
{
    struct Case {
        float value;
        std::string text;
    };
    // The number of decimals depends on the magnitude and not the sign: -12.34 gets one decimal
    // like 12.3456. All values lie within -200 to 200, so clamping does not alter them.
    const std::vector<Case> cases{
        {123.456f, "123"}, {12.3456f, "12.3"}, {1.23456f, "1.23"},
        {-150.0f, "-150"}, {-12.34f, "-12.3"}, {0.0f, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Harness h;
        h.step();
        float value = c.value;
        h.ui.slider("Level", value, -200.0f, 200.0f, {50.0f, 0.0f, 300.0f, 40.0f});
        ASSERT_EQ(h.hud.texts.size(), 2u);
        EXPECT_EQ(h.hud.texts[0].text, "Level");
        EXPECT_EQ(h.hud.texts[0].position.x, 60.0f);
        const HudCanvas::Text& shown = h.hud.texts[1];
        EXPECT_EQ(shown.text, c.text);
        // Right-aligned, ending 10 pixels inside the right edge.
        EXPECT_EQ(shown.align, HudCanvas::Align::Right);
        // The slider ends at 50 + 300 = 350, less 10 is 340.
        EXPECT_EQ(shown.position.x + shown.width, 340.0f);
    }
}

} // namespace
} // namespace orvane::runtime_tests
