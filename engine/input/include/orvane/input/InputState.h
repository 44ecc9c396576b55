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
    bool isDown(Key key) const { return keyDown_[index(key)]; }
    bool isDown(MouseButton button) const { return mouseDown_[index(button)]; }
    bool isDown(GamepadButton button) const { return gamepadDown_[index(button)]; }

    // Press and release counters only grow (wrapping at 2^32): a reader sees a press
    // since its last look by comparing with the count it saw then.
    std::uint32_t pressCount(Key key) const { return keyPressCount_[index(key)]; }
    std::uint32_t pressCount(MouseButton button) const { return mousePressCount_[index(button)]; }
    std::uint32_t pressCount(GamepadButton button) const { return gamepadPressCount_[index(button)]; }
    std::uint32_t releaseCount(MouseButton button) const { return mouseReleaseCount_[index(button)]; }

    float axis(GamepadAxis axis) const { return gamepadAxes_[index(axis)]; }
    bool gamepadConnected() const { return gamepadConnected_; }

    glm::vec2 mousePosition() const { return mousePosition_; }
    glm::vec2 mouseDelta() const { return mouseDelta_; }
    float scrollDelta() const { return scrollDelta_; }

private:
    template <typename Enum>
    static constexpr std::size_t index(Enum value)
    {
        return static_cast<std::size_t>(value);
    }

    std::array<bool, kKeyCount> keyDown_{};
    std::array<bool, kKeyCount> previousKeyDown_{};
    std::array<bool, kMouseButtonCount> mouseDown_{};
    std::array<std::uint32_t, kMouseButtonCount> mousePressCount_{};
    std::array<std::uint32_t, kMouseButtonCount> mouseReleaseCount_{};
    std::array<std::uint32_t, kKeyCount> keyPressCount_{};
    bool gamepadConnected_ = false;
    std::array<bool, kGamepadButtonCount> gamepadDown_{};
    std::array<std::uint32_t, kGamepadButtonCount> gamepadPressCount_{};
    std::array<float, kGamepadAxisCount> gamepadAxes_{};
    glm::vec2 mousePosition_{0.0f, 0.0f};
    glm::vec2 mouseDelta_{0.0f, 0.0f};
    float scrollDelta_ = 0.0f;
};

} // namespace orvane
