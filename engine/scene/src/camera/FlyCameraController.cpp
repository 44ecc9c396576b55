/*
 * Keeps a free camera as a position plus yaw and pitch in degrees, and derives its axes, world
 * matrix and view from them on demand. update consumes one frame of input: with the right mouse
 * button held it turns, changes speed and flies; otherwise the middle button pans, scrolling
 * dollies, and the keys may move the camera without turning it. Turning comes before moveFromKeys,
 * so movement follows the new direction.
 */
#include <orvane/scene/FlyCameraController.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/input/InputState.h>

namespace orvane {
namespace {

constexpr float kSpeedStepPerScroll = 1.2f;
constexpr float kPanPerUnitAndSpeed = 0.0025f;
constexpr float kDollyPerSpeed = 0.25f;
constexpr float kMinDollyStep = 0.1f;
constexpr float kShiftBoost = 3.0f;

float clampPitch(float pitch)
{
    return std::clamp(pitch, -FlyCameraController::kMaxPitch, FlyCameraController::kMaxPitch);
}

bool eitherDown(const InputState& input, Key first, Key second)
{
    return input.isDown(first) || input.isDown(second);
}

} // namespace

// Yaw 0 and pitch 0 look along -Z, yaw 90 looks along -X, and positive pitch looks up. lookAt
// inverts this formula, so the two must change together.
glm::vec3 FlyCameraController::forward() const
{
    const float y = yaw_ * kRadiansPerDegree;
    const float p = pitch_ * kRadiansPerDegree;
    return {-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
}

// Pitch plays no part, so this axis stays horizontal and the camera has no roll.
glm::vec3 FlyCameraController::right() const
{
    const float y = yaw_ * kRadiansPerDegree;
    return {std::cos(y), 0.0f, -std::sin(y)};
}

glm::vec3 FlyCameraController::up() const
{
    const float y = yaw_ * kRadiansPerDegree;
    const float p = pitch_ * kRadiansPerDegree;
    return {std::sin(y) * std::sin(p), std::cos(p), std::cos(y) * std::sin(p)};
}

glm::mat4 FlyCameraController::worldMatrix() const
{
    glm::mat4 world(1.0f);
    world[0] = glm::vec4(right(), 0.0f);
    world[1] = glm::vec4(up(), 0.0f);
    // The camera looks along its local -Z, so the Z column is forward reversed.
    world[2] = glm::vec4(-forward(), 0.0f);
    world[3] = glm::vec4(position_, 1.0f);
    return world;
}

CameraView FlyCameraController::view(float aspect) const
{
    return makeCameraView(worldMatrix(), fovDegrees, nearPlane, aspect);
}

void FlyCameraController::setPosition(const glm::vec3& position)
{
    position_ = position;
}

void FlyCameraController::setRotation(float yaw, float pitch)
{
    // fmod keeps the sign: 370 becomes 10 and -370 becomes -10.
    yaw_ = std::fmod(yaw, 360.0f);
    pitch_ = clampPitch(pitch);
}

void FlyCameraController::setSpeed(float speed)
{
    speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed);
}

void FlyCameraController::lookAt(const glm::vec3& target)
{
    const glm::vec3 toTarget = target - position_;
    const float length = glm::length(toTarget);
    // A target closer than 1e-6, or a NaN distance, leaves the rotation as it was.
    if (!(length >= 1e-6f)) {
        return;
    }
    const glm::vec3 u = toTarget / length;
    // Rounding can push u.y just past 1, where asin would return NaN.
    pitch_ = clampPitch(std::asin(std::clamp(u.y, -1.0f, 1.0f)) * kDegreesPerRadian);
    yaw_ = std::fmod(std::atan2(-u.x, -u.z) * kDegreesPerRadian, 360.0f);
}

void FlyCameraController::update(const InputState& input, float dt)
{
    const glm::vec2 mouse = input.mouseDelta();
    const float scroll = input.scrollDelta();
    if (input.isDown(MouseButton::Right)) {
        setRotation(yaw_ - lookSensitivity * mouse.x, pitch_ - lookSensitivity * mouse.y);
        if (scroll != 0.0f) {
            // Multiplying makes the steps proportional: a scroll of 2 raises the speed by 1.44
            // times and a scroll of -2 undoes it, within the limits of setSpeed.
            setSpeed(speed_ * std::pow(kSpeedStepPerScroll, scroll));
        }
        moveFromKeys(input, true, dt);
        return;
    }
    if (input.isDown(MouseButton::Middle)) {
        position_ += (-right() * mouse.x + up() * mouse.y) * speed_ * kPanPerUnitAndSpeed;
    }
    if (scroll != 0.0f) {
        // The minimum step keeps scrolling useful at low speed: below a speed of 0.4 each scroll
        // unit still moves 0.1.
        position_ += forward() * scroll * std::max(kMinDollyStep, speed_ * kDollyPerSpeed);
    }
    // Left Ctrl suspends key movement here, whereas with the right button held it means down.
    if (keyboardWithoutMouse && !input.isDown(Key::LeftCtrl)) {
        moveFromKeys(input, false, dt);
    }
}

void FlyCameraController::moveFromKeys(const InputState& input, bool looking, float dt)
{
    glm::vec3 direction(0.0f);
    if (eitherDown(input, Key::W, Key::Up)) {
        direction += forward();
    }
    if (eitherDown(input, Key::S, Key::Down)) {
        direction -= forward();
    }
    if (eitherDown(input, Key::D, Key::Right)) {
        direction += right();
    }
    if (eitherDown(input, Key::A, Key::Left)) {
        direction -= right();
    }
    if (eitherDown(input, Key::E, Key::Space)) {
        direction.y += 1.0f;
    }
    if (input.isDown(Key::Q) || (looking && input.isDown(Key::LeftCtrl))) {
        direction.y -= 1.0f;
    }
    // Dividing by the length keeps diagonal movement as fast as straight movement. Opposite keys
    // cancel out, and the early return then avoids dividing by zero.
    const float length = glm::length(direction);
    if (!(length > 0.0f)) {
        return;
    }
    const float boost = input.isDown(Key::LeftShift) ? kShiftBoost : 1.0f;
    position_ += direction / length * speed_ * boost * dt;
}

} // namespace orvane
