#pragma once

// The names by which scripts, visual-script nodes and the editor name keys, mouse
// buttons, gamepad buttons and gamepad axes. A name's position in its table is the
// value of the matching input enumeration (<orvane/input/InputCodes.h>) and the index
// the engine callbacks take. Constant data; safe from any thread.

#include <array>
#include <cstddef>
#include <string_view>

#include <orvane/input/InputNames.h>

namespace orvane::script_names {

// The input library's tables under the names scripts know them by.
inline constexpr const std::array<std::string_view, 48>& keys = input_names::keys;
inline constexpr const std::array<std::string_view, 3>& mouseButtons = input_names::mouseButtons;
inline constexpr const std::array<std::string_view, 15>& gamepadButtons = input_names::gamepadButtons;
inline constexpr const std::array<std::string_view, 6>& gamepadAxes = input_names::gamepadAxes;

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
