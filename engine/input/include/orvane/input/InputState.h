#pragma once

// The per-frame snapshot of keyboard, mouse and gamepad state. The window code
// feeds it through the setters between frames; clients read it during a frame.
// Owned and used by one thread; no locking.

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>

#include <orvane/input/Export.h>
#include <orvane/input/InputCodes.h>

namespace orvane {

class ORVANE_INPUT_API InputState {
public:
    // Values outside an enumeration are ignored, so a bad binding cannot write out of bounds.
    void setKey(Key key, bool down);
    void setMouseButton(MouseButton button, bool down);
    void setGamepadButton(GamepadButton button, bool down);
    // Stored as the poller reports it: no dead zone, no clamping.
    void setGamepadAxis(GamepadAxis axis, float value);
    // Disconnecting releases every gamepad button (without counting) and zeroes the axes.
    void setGamepadConnected(bool connected);

    void setMousePosition(glm::vec2 position);
    void addMouseDelta(glm::vec2 delta);
    void addScroll(float amount);

    // Called once after each frame: remembers the held keys and clears the motion.
    void endFrame();
    // For when releases can no longer be seen (focus lost): nothing stays held.
    void releaseAll();

    // Readers take real enumerators only and check nothing.
    bool isDown(Key key) const { return keyDown[index(key)]; }
    bool isDown(MouseButton button) const { return mouseDown[index(button)]; }
    bool isDown(GamepadButton button) const { return gamepadDown[index(button)]; }

    // Press and release counters only grow (wrapping at 2^32): a reader sees a press
    // since its last look by comparing with the count it saw then.
    std::uint32_t pressCount(Key key) const { return keyPressCount[index(key)]; }
    std::uint32_t pressCount(MouseButton button) const { return mousePressCount[index(button)]; }
    std::uint32_t pressCount(GamepadButton button) const { return gamepadPressCount[index(button)]; }
    std::uint32_t releaseCount(MouseButton button) const { return mouseReleaseCount[index(button)]; }

    float axis(GamepadAxis axis) const { return gamepadAxes[index(axis)]; }
    bool gamepadConnected() const { return padConnected; }

    glm::vec2 mousePosition() const { return mousePos; }
    glm::vec2 mouseDelta() const { return mouseMove; }
    float scrollDelta() const { return scroll; }

private:
    template <typename Enum>
    static constexpr std::size_t index(Enum value)
    {
        return static_cast<std::size_t>(value);
    }

    std::array<bool, keyCount> keyDown{};
    std::array<bool, keyCount> previousKeyDown{};
    std::array<bool, mouseButtonCount> mouseDown{};
    std::array<std::uint32_t, mouseButtonCount> mousePressCount{};
    std::array<std::uint32_t, mouseButtonCount> mouseReleaseCount{};
    std::array<std::uint32_t, keyCount> keyPressCount{};
    bool padConnected = false;
    std::array<bool, gamepadButtonCount> gamepadDown{};
    std::array<std::uint32_t, gamepadButtonCount> gamepadPressCount{};
    std::array<float, gamepadAxisCount> gamepadAxes{};
    glm::vec2 mousePos{0.0f, 0.0f};
    glm::vec2 mouseMove{0.0f, 0.0f};
    float scroll = 0.0f;
};

} // namespace orvane
