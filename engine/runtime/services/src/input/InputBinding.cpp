/*
 * Converts an input binding between its name and a kind with an index, and reads its strength from
 * the input state. parse() picks a name table by prefix and stores the position found there;
 * name() reads the same tables the other way. value() casts that position to the input library's
 * enums, so each table must list its names in enum order. An index outside its table gives an
 * empty name and the strength 0.
 */
#include <orvane/runtime/InputBinding.h>

#include <algorithm>

#include <orvane/input/InputState.h>

#include "input/InputSettingsNames.h"

namespace orvane {
namespace {

// Stick axes carry a sign in their names; the triggers only ever read one way.
constexpr int kStickAxes = 4;

bool inRange(std::int32_t index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Passes a failed lookup through as no binding, so callers can hand over the result of find()
// directly.
std::optional<InputBinding> make(InputBinding::Kind kind, std::optional<int> index)
{
    if (!index) {
        return std::nullopt;
    }
    return InputBinding{kind, *index};
}

std::optional<InputBinding> parseGamepad(std::string_view rest)
{
    // Button names are tried first, on the whole text, so a sign is only stripped from names that
    // are not buttons. "LeftY-" is no button: it loses its minus and becomes the LeftY axis with
    // kind GamepadAxisMinus. A name without a sign counts as plus.
    if (const auto button = input_names::find(input_names::gamepadButtons, rest)) {
        return InputBinding{InputBinding::Kind::GamepadButton, *button};
    }
    auto kind = InputBinding::Kind::GamepadAxisPlus;
    // The empty test is needed before back(): the text "Gamepad." leaves nothing after its prefix.
    if (!rest.empty() && rest.back() == '-') {
        kind = InputBinding::Kind::GamepadAxisMinus;
        rest.remove_suffix(1);
    } else if (!rest.empty() && rest.back() == '+') {
        rest.remove_suffix(1);
    }
    return make(kind, input_names::find(input_names::gamepadAxes, rest));
}

} // namespace

std::optional<InputBinding> InputBinding::parse(std::string_view text)
{
    using input_names::gamepadPrefix;
    using input_names::mousePrefix;
    // A prefix decides the table for good. An unknown name after "Mouse." fails and is not tried
    // as a key.
    if (text.starts_with(mousePrefix)) {
        text.remove_prefix(mousePrefix.size());
        return make(Kind::MouseButton, input_names::find(input_names::mouseButtons, text));
    }
    if (text.starts_with(gamepadPrefix)) {
        text.remove_prefix(gamepadPrefix.size());
        return parseGamepad(text);
    }
    return make(Kind::Key, input_names::find(input_names::keys, text));
}

std::string InputBinding::name() const
{
    switch (kind) {
    case Kind::Key:
        return inRange(index, kKeyCount) ? std::string(input_names::keys[index]) : std::string();
    case Kind::MouseButton:
        return inRange(index, kMouseButtonCount)
                   ? std::string(input_names::mousePrefix).append(input_names::mouseButtons[index])
                   : std::string();
    case Kind::GamepadButton:
        return inRange(index, kGamepadButtonCount)
                   ? std::string(input_names::gamepadPrefix).append(input_names::gamepadButtons[index])
                   : std::string();
    case Kind::GamepadAxisPlus:
    case Kind::GamepadAxisMinus: {
        if (!inRange(index, kGamepadAxisCount)) {
            return {};
        }
        std::string text = std::string(input_names::gamepadPrefix).append(input_names::gamepadAxes[index]);
        // This relies on the four stick axes coming first in the axis table. A trigger is written
        // without a sign, which parseGamepad() reads back as plus.
        if (index < kStickAxes) {
            text += kind == Kind::GamepadAxisMinus ? '-' : '+';
        }
        return text;
    }
    }
    return {};
}

// Keys and buttons give 0 or 1, and an axis binding gives only the part of the reading on its own
// side. With LeftY at -0.6, "Gamepad.LeftY-" reads 0.6 and "Gamepad.LeftY+" reads 0.
float InputBinding::value(const InputState& input) const
{
    // 0 first: max(0, NaN) is 0, so a broken axis reading never counts as pressed.
    switch (kind) {
    case Kind::Key:
        return inRange(index, kKeyCount) && input.isDown(static_cast<Key>(index)) ? 1.0f : 0.0f;
    case Kind::MouseButton:
        return inRange(index, kMouseButtonCount) && input.isDown(static_cast<MouseButton>(index)) ? 1.0f : 0.0f;
    case Kind::GamepadButton:
        return inRange(index, kGamepadButtonCount) && input.isDown(static_cast<GamepadButton>(index)) ? 1.0f : 0.0f;
    case Kind::GamepadAxisPlus:
        return inRange(index, kGamepadAxisCount) ? std::max(0.0f, input.axis(static_cast<GamepadAxis>(index))) : 0.0f;
    case Kind::GamepadAxisMinus:
        return inRange(index, kGamepadAxisCount) ? std::max(0.0f, -input.axis(static_cast<GamepadAxis>(index))) : 0.0f;
    }
    return 0.0f;
}

} // namespace orvane
