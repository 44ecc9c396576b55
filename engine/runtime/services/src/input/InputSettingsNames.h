#pragma once

// How input settings files name inputs: the input library's names (InputNames.h
// there), with a prefix for mouse buttons and gamepad inputs.

#include <optional>
#include <span>
#include <string_view>

#include <orvane/input/InputNames.h>

namespace orvane::input_names {

inline constexpr std::string_view mousePrefix = "Mouse.";
inline constexpr std::string_view gamepadPrefix = "Gamepad.";

// The position of `name` in `table`, exact and case-sensitive.
inline std::optional<int> find(std::span<const std::string_view> table, std::string_view name)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace orvane::input_names
