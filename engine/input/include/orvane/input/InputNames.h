#pragma once

// The texts of the inputs, indexed by enumerator value: the names by which input
// settings files, behaviours and the editor name keys, mouse buttons, gamepad buttons
// and gamepad axes. Kept in the order of the enumerations in InputCodes.h. Constant
// data; safe from any thread.

#include <array>
#include <string_view>

#include <orvane/input/InputCodes.h>

namespace orvane::input_names {

inline constexpr std::array<std::string_view, kKeyCount> keys{
    "W",     "A",     "S",         "D",        "Q",       "E",      "F",     "Up",   "Down",      "Left",
    "Right", "Space", "LeftShift", "LeftCtrl", "LeftAlt", "Escape", "Enter", "Tab",  "Backspace", "B",
    "C",     "G",     "H",         "I",        "J",       "K",      "L",     "M",    "N",         "O",
    "P",     "R",     "T",         "U",        "V",       "X",      "Y",     "Z",    "Num0",      "Num1",
    "Num2",  "Num3",  "Num4",      "Num5",     "Num6",    "Num7",   "Num8",  "Num9",
};

inline constexpr std::array<std::string_view, kMouseButtonCount> mouseButtons{"Left", "Right", "Middle"};

inline constexpr std::array<std::string_view, kGamepadButtonCount> gamepadButtons{
    "A",     "B",         "X",          "Y",      "LeftBumper", "RightBumper", "Back",      "Start",
    "Guide", "LeftStick", "RightStick", "DPadUp", "DPadDown",   "DPadLeft",    "DPadRight",
};

inline constexpr std::array<std::string_view, kGamepadAxisCount> gamepadAxes{
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger",
};

} // namespace orvane::input_names
