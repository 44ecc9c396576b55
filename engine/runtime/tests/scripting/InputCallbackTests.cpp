/*
 * Checks what scripts are told about keys, mouse, gamepad and named actions. The tests set the
 * fixture's input state, run a step through the runner and then query the API table. Held state
 * lasts for as long as the input says so, while presses and releases belong to the step in which
 * they happened, so a second update with the same input ends them. The last test asks a table with
 * no input behind it.
 */
#include <gtest/gtest.h>

#include <orvane/runtime/HudCanvas.h>

#include "scripting/CallbackFixture.h"

namespace orvane::test {
namespace {

using InputCallbacks = CallbackTest;

TEST_F(InputCallbacks, HeldKeysButtonsAndTheGamepadAreRead)
{
    input.setKey(Key::Space, true);
    input.setKey(Key::Num9, true);
    input.setKey(Key::D, true);
    input.setMouseButton(MouseButton::Right, true);
    input.addMouseDelta({3.0f, -4.0f});
    input.setGamepadConnected(true);
    input.setGamepadButton(GamepadButton::DPadRight, true);
    input.setGamepadAxis(GamepadAxis::RightTrigger, 0.75f);
    runner.update(kScriptStep, kScriptStep);

    EXPECT_EQ(api->keyDown(user(), static_cast<int>(Key::Space)), 1);
    // 47 is the last key number that is accepted, which makes 48 in the loop below the first one
    // outside.
    EXPECT_EQ(api->keyDown(user(), 47), 1);
    EXPECT_EQ(api->keyDown(user(), 0), 0);
    // One past the end, negative and far too large: the number must be checked before it is used
    // as an index. The same values serve for mouse buttons and, through operations 4 and 6, for
    // gamepad buttons and axes.
    for (const int outside : {48, -1, 1 << 30}) {
        EXPECT_EQ(api->keyDown(user(), outside), 0);
        EXPECT_EQ(api->mouseDown(user(), outside), 0);
        EXPECT_EQ(api->input(user(), 4, outside, nullptr), 0.0f);
        EXPECT_EQ(api->input(user(), 6, outside, nullptr), 0.0f);
    }
    EXPECT_EQ(api->mouseDown(user(), 1), 1);
    EXPECT_EQ(api->mouseDown(user(), 0), 0);
    EXPECT_EQ(api->mouseDown(user(), 3), 0);
    float delta[2] = {};
    api->mouseDelta(user(), delta);
    EXPECT_EQ(delta[0], 3.0f);
    EXPECT_EQ(delta[1], -4.0f);
    api->mouseDelta(user(), nullptr);

    // Operations 0, 1 and 2 look an action up by name: held, pressed this step, and axis value. A
    // held action is reported as exactly 1, even though the trigger behind Fire stands at 0.75.
    EXPECT_EQ(api->input(user(), 0, 0, "Jump"), 1.0f);
    EXPECT_EQ(api->input(user(), 0, 0, "Fire"), 1.0f); // the right trigger
    EXPECT_EQ(api->input(user(), 0, 0, "Crouch"), 0.0f);
    // The held D key alone gives the full 1.
    EXPECT_EQ(api->input(user(), 2, 0, "MoveX"), 1.0f);
    EXPECT_EQ(api->input(user(), 2, 0, "MoveY"), 0.0f);
    EXPECT_EQ(api->input(user(), 2, 0, nullptr), 0.0f);
    EXPECT_EQ(api->input(user(), 0, 0, nullptr), 0.0f);
    EXPECT_EQ(api->input(user(), 1, 0, "Jump"), 1.0f); // went down this step
    // Operation 3 tells whether a gamepad is connected and needs no name or number.
    EXPECT_EQ(api->input(user(), 3, 0, nullptr), 1.0f);
    EXPECT_EQ(api->input(user(), 4, static_cast<int>(GamepadButton::DPadRight), nullptr), 1.0f);
    // The plain numbers 14 and, further down, 5 pin the values scripts pass for DPadRight and the
    // right trigger.
    EXPECT_EQ(api->input(user(), 4, 14, nullptr), 1.0f);
    EXPECT_EQ(api->input(user(), 5, 14, nullptr), 1.0f);
    EXPECT_EQ(api->input(user(), 6, 5, nullptr), 0.75f);
    // An unknown operation answers 0 even with a valid action name.
    EXPECT_EQ(api->input(user(), 7, 0, "Jump"), 0.0f);

    runner.update(kScriptStep, 2 * kScriptStep);
    EXPECT_EQ(api->input(user(), 0, 0, "Jump"), 1.0f);
    EXPECT_EQ(api->input(user(), 1, 0, "Jump"), 0.0f); // still held, no new press
    EXPECT_EQ(api->input(user(), 5, 14, nullptr), 0.0f);
}

TEST_F(InputCallbacks, EdgesAndTheMouseFollowTheGameUi)
{
    HudCanvas hud;
    // The mouse position is multiplied by the canvas scale: (100, 50) becomes (200, 100).
    hud.scale = 2.0f;
    runner.setHud(&hud);
    input.setMousePosition({100.0f, 50.0f});
    input.setKey(Key::E, true);
    input.setMouseButton(MouseButton::Left, true);
    runner.update(kScriptStep, kScriptStep);

    float mouse[2] = {};
    api->mousePosition(user(), mouse);
    EXPECT_EQ(mouse[0], 200.0f);
    EXPECT_EQ(mouse[1], 100.0f);
    // The first number selects the kind of edge: 2 a key press, 0 a mouse press, 1 a mouse
    // release. Buttons and keys outside their range answer 0.
    EXPECT_EQ(api->inputEdge(user(), 2, static_cast<int>(Key::E)), 1);
    EXPECT_EQ(api->inputEdge(user(), 2, static_cast<int>(Key::W)), 0);
    EXPECT_EQ(api->inputEdge(user(), 0, 0), 1);
    EXPECT_EQ(api->inputEdge(user(), 1, 0), 0);
    EXPECT_EQ(api->inputEdge(user(), 0, 3), 0);
    EXPECT_EQ(api->inputEdge(user(), 2, 48), 0);
    EXPECT_EQ(api->inputEdge(user(), 2, -1), 0);

    input.setMouseButton(MouseButton::Left, false);
    runner.update(kScriptStep, 2 * kScriptStep);
    // The release turns the answers round: no press in this step, but a release.
    EXPECT_EQ(api->inputEdge(user(), 0, 0), 0);
    EXPECT_EQ(api->inputEdge(user(), 1, 0), 1);
    // Kind 7 answers here as the release does.
    EXPECT_EQ(api->inputEdge(user(), 7, 0), 1);
}

TEST(InputCallbacksWithoutInput, AnswerNothing)
{
    const BareProbe bare;
    const script::EngineApi* api = bare.api;
    float pair[2] = {9.0f, 9.0f};
    api->mouseDelta(api->user, pair);
    EXPECT_EQ(pair[0], 0.0f);
    api->mousePosition(api->user, pair);
    // With no input the position is -1, which cannot be mistaken for a mouse in the corner at 0.
    EXPECT_EQ(pair[0], -1.0f);
    EXPECT_EQ(api->keyDown(api->user, 0), 0);
    EXPECT_EQ(api->mouseDown(api->user, 0), 0);
    for (int op = 0; op <= 6; ++op) {
        EXPECT_EQ(api->input(api->user, op, 0, "Jump"), 0.0f) << op;
    }
}

} // namespace
} // namespace orvane::test
