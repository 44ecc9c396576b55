/*
 * Drives a FlyCameraController through its setters and through hand-built InputState frames, then
 * compares its angles, speed, position and axes with numbers worked out by hand. Each test, and
 * each row of the key movement table, starts from a fresh camera. Tests of input fill an
 * InputState, pass it to update with a frame time and read the camera back, so no window or real
 * device takes part.
 */
#include <orvane/scene/FlyCameraController.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <orvane/input/InputState.h>

#include "VectorNear.h"

namespace orvane {
namespace {

using test::expectNear;

InputState holding(const std::vector<Key>& keys, bool rightButton)
{
    InputState input;
    for (const Key key : keys) {
        input.setKey(key, true);
    }
    input.setMouseButton(MouseButton::Right, rightButton);
    return input;
}

TEST(FlyCamera, KeepsItsAnglesAndSpeedInRange)
{
    FlyCameraController camera;
    camera.setRotation(370.0f, 120.0f);
    EXPECT_NEAR(camera.yaw(), 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.pitch(), 89.0f);
    camera.setRotation(-370.0f, 0.0f);
    // Wrapping keeps the sign: -370 becomes -10, not 350. Pitch is clamped instead, so 120 above
    // ends at 89.
    EXPECT_NEAR(camera.yaw(), -10.0f, 1e-4f);
    camera.setSpeed(1e6f);
    EXPECT_FLOAT_EQ(camera.speed(), 500.0f);
    camera.setSpeed(0.0f);
    EXPECT_FLOAT_EQ(camera.speed(), 0.05f);
}

TEST(FlyCamera, BasisAndWorldMatrixAgree)
{
    FlyCameraController camera;
    camera.setPosition({1.0f, 2.0f, 3.0f});
    camera.setRotation(30.0f, -20.0f);
    const glm::mat4 world = camera.worldMatrix();
    expectNear(glm::vec3(world[0]), camera.right());
    expectNear(glm::vec3(world[2]), -camera.forward());
    // Right cross forward gives up: at zero rotation (1,0,0) x (0,0,-1) is (0,1,0). Swapping the
    // operands would flip the sign.
    expectNear(glm::vec3(world[1]), glm::cross(camera.right(), camera.forward()));
    expectNear(glm::vec3(world[3]), {1.0f, 2.0f, 3.0f});

    camera.setRotation(0.0f, 0.0f);
    expectNear(camera.forward(), {0.0f, 0.0f, -1.0f});
    expectNear(camera.right(), {1.0f, 0.0f, 0.0f});
}

TEST(FlyCamera, LooksAtPoints)
{
    FlyCameraController camera;
    camera.setPosition({0.0f, 3.0f, 8.0f});
    camera.lookAt({0.0f, 0.5f, 0.0f});
    EXPECT_NEAR(camera.yaw(), 0.0f, 1e-4f);
    // The target is 2.5 below and 8 ahead, and atan(-2.5 / 8) is about -17.354 degrees.
    EXPECT_NEAR(camera.pitch(), -17.354f, 1e-3f);

    // A target at the camera's own position gives no direction, so the earlier pitch must survive.
    camera.lookAt(camera.position());
    EXPECT_NEAR(camera.pitch(), -17.354f, 1e-3f);

    camera.lookAt(camera.position() + glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera.pitch(), 89.0f);

    camera.lookAt(camera.position() + glm::vec3(1.0f, 0.0f, 0.0f));
    // Positive yaw turns left, so facing +X from the default -Z is -90.
    EXPECT_NEAR(camera.yaw(), -90.0f, 1e-4f);
    expectNear(camera.forward(), {1.0f, 0.0f, 0.0f});
}

TEST(FlyCamera, ScrollingWhileLookingStepsTheSpeed)
{
    FlyCameraController camera;
    float expected = camera.speed();
    for (int frame = 0; frame < 10; ++frame) {
        InputState input = holding({}, true);
        input.addScroll(1.0f);
        camera.update(input, 0.016f);
        expected *= 1.2f;
        // The tolerance scales with the speed, because rounding error grows as the factor of 1.2
        // compounds.
        EXPECT_NEAR(camera.speed(), expected, expected * 1e-5f);
    }
    InputState up = holding({}, true);
    up.addScroll(100.0f);
    camera.update(up, 0.016f);
    EXPECT_FLOAT_EQ(camera.speed(), 500.0f);
    InputState down = holding({}, true);
    down.addScroll(-100.0f);
    camera.update(down, 0.016f);
    EXPECT_FLOAT_EQ(camera.speed(), 0.05f);
}

TEST(FlyCamera, MouseTurnsOnlyWhileLooking)
{
    FlyCameraController camera;
    camera.setRotation(0.0f, 0.0f);
    InputState input = holding({}, true);
    input.addMouseDelta({100.0f, -40.0f});
    camera.update(input, 1.0f);
    // Each unit of mouse travel turns 0.15 degrees with both signs flipped: 100 gives -15 and -40
    // gives +6.
    EXPECT_NEAR(camera.yaw(), -15.0f, 1e-4f);
    EXPECT_NEAR(camera.pitch(), 6.0f, 1e-4f);
    // With no key held the camera stays at its initial position, which this line also pins.
    expectNear(camera.position(), {0.0f, 2.0f, 6.0f});
}

TEST(FlyCamera, KeyMovementIsNormalisedAndGated)
{
    struct Case {
        std::string name;
        std::vector<Key> keys;
        bool rightButton;
        bool keyboardWithoutMouse;
        glm::vec3 direction; // expected unit direction times the boost; zero for no move
    };
    const float diagonal = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {"W looking", {Key::W}, true, false, {0.0f, 0.0f, -1.0f}},
        {"W and D diagonal", {Key::W, Key::D}, true, false, {diagonal, 0.0f, -diagonal}},
        {"Up and Right diagonal", {Key::Up, Key::Right}, true, false, {diagonal, 0.0f, -diagonal}},
        {"W and S cancel", {Key::W, Key::S}, true, false, {0.0f, 0.0f, 0.0f}},
        {"Space rises", {Key::Space}, true, false, {0.0f, 1.0f, 0.0f}},
        {"LeftCtrl sinks while looking", {Key::LeftCtrl}, true, false, {0.0f, -1.0f, 0.0f}},
        {"shift triples", {Key::A, Key::LeftShift}, true, false, {-3.0f, 0.0f, 0.0f}},
        {"player camera ignores keys without the button", {Key::W}, false, false, {0.0f, 0.0f, 0.0f}},
        {"editor camera moves without the button", {Key::W}, false, true, {0.0f, 0.0f, -1.0f}},
        {"editor camera stops while LeftCtrl is held", {Key::W, Key::LeftCtrl}, false, true, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlyCameraController camera;
        camera.keyboardWithoutMouse = c.keyboardWithoutMouse;
        camera.setRotation(0.0f, 0.0f);
        camera.setPosition({0.0f, 0.0f, 0.0f});
        camera.setSpeed(4.0f);
        camera.update(holding(c.keys, c.rightButton), 0.5f);
        // Speed 4 for half a second is 2 units: the diagonal case moves about 1.414 on each axis,
        // and the shift case ends at x = -6.
        expectNear(camera.position(), c.direction * 4.0f * 0.5f);
    }
}

TEST(FlyCamera, PansWithTheMiddleButtonAndDolliesWithTheWheel)
{
    FlyCameraController camera;
    camera.setRotation(0.0f, 0.0f);
    camera.setPosition({0.0f, 0.0f, 0.0f});
    InputState pan;
    pan.setMouseButton(MouseButton::Middle, true);
    pan.addMouseDelta({10.0f, 20.0f});
    camera.update(pan, 1.0f);
    // Panning scales with speed, here the initial 4: 10 * 4 * 0.0025 moves 0.1 left, and 20 moves
    // 0.2 up.
    expectNear(camera.position(), glm::vec3(-10.0f, 20.0f, 0.0f) * 4.0f * 0.0025f);

    // Back to the origin, so that the pan offset does not leak into the dolly result.
    camera.setPosition({0.0f, 0.0f, 0.0f});
    InputState dolly;
    dolly.addScroll(2.0f);
    camera.update(dolly, 1.0f);
    // Without the right button the wheel moves the camera along forward, one unit per step here,
    // where the looking case changes speed.
    expectNear(camera.position(), {0.0f, 0.0f, -2.0f});
}

} // namespace
} // namespace orvane
