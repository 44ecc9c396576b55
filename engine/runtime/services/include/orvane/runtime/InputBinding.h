#pragma once

// One physical input that a game action or axis listens to: a key, a mouse button,
// a gamepad button, or one half of a gamepad axis. Bindings are named in input
// settings files: "Space", "Mouse.Left", "Gamepad.Start", "Gamepad.LeftY-".
//
// A small value type, copied freely. Names are exact and case-sensitive; parse gives
// no value for an unknown name. A binding whose kind or index lies outside its
// enumeration reads as 0 and has an empty name. Pure functions, safe on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <orvane/runtime/Export.h>

namespace orvane {

class InputState;

struct ORVANE_RUNTIME_API InputBinding {
    enum class Kind : std::uint8_t {
        Key = 0,
        MouseButton = 1,
        GamepadButton = 2,
        GamepadAxisPlus = 3,  // the positive half of an axis (also an axis written without a sign)
        GamepadAxisMinus = 4, // the negative half
    };

    Kind kind = Kind::Key;
    // The enumerator of Key, MouseButton, GamepadButton or GamepadAxis that `kind` selects.
    std::int32_t index = 0;

    // "Mouse." and "Gamepad." texts never fall back to key names; gamepad button names
    // are tried before axis names, so "Gamepad.LeftStick" is the stick's click.
    static std::optional<InputBinding> parse(std::string_view text);

    // The canonical name: parse(name()) gives the binding back, except that the
    // negative half of a trigger comes back as its positive half (triggers have no sign).
    std::string name() const;

    // The input's strength now, 0..1: 1 for a held key or button, the axis's half.
    float value(const InputState& input) const;
    bool down(const InputState& input) const { return value(input) > 0.5f; }

    friend bool operator==(const InputBinding&, const InputBinding&) = default;
};

} // namespace orvane
