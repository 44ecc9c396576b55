#pragma once

// Device-independent names of keys, mouse buttons and gamepad inputs. The
// enumerator names double as the texts by which input bindings name them.

#include <cstddef>
#include <cstdint>

namespace orvane {

// Movement letters first, the other letters alphabetically after them.
enum class Key : std::uint8_t {
    W,
    A,
    S,
    D,
    Q,
    E,
    F,
    Up,
    Down,
    Left,
    Right,
    Space,
    LeftShift,
    LeftCtrl,
    LeftAlt,
    Escape,
    Enter,
    Tab,
    Backspace,
    B,
    C,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    R,
    T,
    U,
    V,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
};
inline constexpr std::size_t kKeyCount = 48;

enum class MouseButton : std::uint8_t { Left, Right, Middle };
inline constexpr std::size_t kMouseButtonCount = 3;

enum class GamepadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    LeftBumper,
    RightBumper,
    Back,
    Start,
    Guide,
    LeftStick,
    RightStick,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
};
inline constexpr std::size_t kGamepadButtonCount = 15;

enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr std::size_t kGamepadAxisCount = 6;

} // namespace orvane
