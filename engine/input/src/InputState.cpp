/*
 * Keeps the input snapshot up to date from device events. Button setters compare the new state
 * with the stored one, so the counters move on changes and not on repeated reports. Mouse motion
 * and scroll add up until endFrame or releaseAll clears them, while held states last until a
 * release, a disconnect or releaseAll.
 */
#include <orvane/input/InputState.h>

namespace orvane {

void InputState::setKey(Key key, bool down)
{
    const std::size_t i = index(key);
    // The index is unsigned, so this one upper bound rejects every value outside the enumeration.
    if (i >= kKeyCount) {
        return;
    }
    if (down && !keyDown_[i]) {
        ++keyPressCount_[i];
    }
    keyDown_[i] = down;
}

void InputState::setMouseButton(MouseButton button, bool down)
{
    const std::size_t i = index(button);
    if (i >= kMouseButtonCount) {
        return;
    }
    if (down && !mouseDown_[i]) {
        ++mousePressCount_[i];
    } else if (!down && mouseDown_[i]) {
        // Needs a held button: a second release report in a row counts nothing.
        ++mouseReleaseCount_[i];
    }
    mouseDown_[i] = down;
}

void InputState::setGamepadButton(GamepadButton button, bool down)
{
    const std::size_t i = index(button);
    if (i >= kGamepadButtonCount) {
        return;
    }
    if (down && !gamepadDown_[i]) {
        ++gamepadPressCount_[i];
    }
    gamepadDown_[i] = down;
}

void InputState::setGamepadAxis(GamepadAxis axis, float value)
{
    const std::size_t i = index(axis);
    if (i < kGamepadAxisCount) {
        gamepadAxes_[i] = value;
    }
}

void InputState::setGamepadConnected(bool connected)
{
    gamepadConnected_ = connected;
    if (!connected) {
        // The press counts stay, so readers comparing counts see no false press after a
        // disconnect.
        gamepadDown_.fill(false);
        gamepadAxes_.fill(0.0f);
    }
}

void InputState::setMousePosition(glm::vec2 position)
{
    mousePosition_ = position;
}

void InputState::addMouseDelta(glm::vec2 delta)
{
    mouseDelta_ += delta;
}

void InputState::addScroll(float amount)
{
    scrollDelta_ += amount;
}

void InputState::endFrame()
{
    previousKeyDown_ = keyDown_;
    mouseDelta_ = glm::vec2(0.0f);
    scrollDelta_ = 0.0f;
}

void InputState::releaseAll()
{
    keyDown_.fill(false);
    // Has to run before the fill below, which erases which buttons were held. Keys have no release
    // counter, and the gamepad is left alone.
    for (std::size_t i = 0; i < kMouseButtonCount; ++i) {
        if (mouseDown_[i]) {
            ++mouseReleaseCount_[i];
        }
    }
    mouseDown_.fill(false);
    mouseDelta_ = glm::vec2(0.0f);
    scrollDelta_ = 0.0f;
}

} // namespace orvane
