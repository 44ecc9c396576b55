#pragma once

// The names by which scripts, visual-script nodes and the editor name keys, mouse
// buttons, gamepad buttons and gamepad axes. A name's position in its table is the
// value of the matching input enumeration (<orvane/input/InputCodes.h>) and the index
// the engine callbacks take. Constant data; safe from any thread.

#include <array>
#include <cstddef>
#include <string_view>

namespace orvane::script_names {

inline constexpr std::array<std::string_view, 48> keys{
    "W", "A", "S", "D", "Q", "E", "F",
    "Up", "Down", "Left", "Right",
    "Space", "LeftShift", "LeftCtrl", "LeftAlt", "Escape", "Enter", "Tab", "Backspace",
    "B", "C", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "R", "T", "U", "V", "X", "Y", "Z",
    "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9",
};

inline constexpr std::array<std::string_view, 3> mouseButtons{"Left", "Right", "Middle"};

inline constexpr std::array<std::string_view, 15> gamepadButtons{
    "A", "B", "X", "Y",
    "LeftBumper", "RightBumper",
    "Back", "Start", "Guide",
    "LeftStick", "RightStick",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight",
};

inline constexpr std::array<std::string_view, 6> gamepadAxes{
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger",
};

// The position of the first entry equal to `name` (exact, case-sensitive); -1 when none.
template <std::size_t N>
constexpr int indexOf(const std::array<std::string_view, N>& table, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace orvane::script_names
