#include <orvane/input/InputState.h>

namespace orvane {

void InputState::setKey(Key key, bool down)
{
    const std::size_t i = index(key);
    if (i >= keyCount) {
        return;
    }
    if (down && !keyDown[i]) {
        ++keyPressCount[i];
    }
    keyDown[i] = down;
}

void InputState::setMouseButton(MouseButton button, bool down)
{
    const std::size_t i = index(button);
    if (i >= mouseButtonCount) {
        return;
    }
    if (down && !mouseDown[i]) {
        ++mousePressCount[i];
    } else if (!down && mouseDown[i]) {
        ++mouseReleaseCount[i];
    }
    mouseDown[i] = down;
}

void InputState::setGamepadButton(GamepadButton button, bool down)
{
    const std::size_t i = index(button);
    if (i >= gamepadButtonCount) {
        return;
    }
    if (down && !gamepadDown[i]) {
        ++gamepadPressCount[i];
    }
    gamepadDown[i] = down;
}

void InputState::setGamepadAxis(GamepadAxis axis, float value)
{
    const std::size_t i = index(axis);
    if (i < gamepadAxisCount) {
        gamepadAxes[i] = value;
    }
}

void InputState::setGamepadConnected(bool connected)
{
    padConnected = connected;
    if (!connected) {
        gamepadDown.fill(false);
        gamepadAxes.fill(0.0f);
    }
}

void InputState::setMousePosition(glm::vec2 position)
{
    mousePos = position;
}

void InputState::addMouseDelta(glm::vec2 delta)
{
    mouseMove += delta;
}

void InputState::addScroll(float amount)
{
    scroll += amount;
}

void InputState::endFrame()
{
    previousKeyDown = keyDown;
    mouseMove = glm::vec2(0.0f);
    scroll = 0.0f;
}

void InputState::releaseAll()
{
    keyDown.fill(false);
    for (std::size_t i = 0; i < mouseButtonCount; ++i) {
        if (mouseDown[i]) {
            ++mouseReleaseCount[i];
        }
    }
    mouseDown.fill(false);
    mouseMove = glm::vec2(0.0f);
    scroll = 0.0f;
}

} // namespace orvane
