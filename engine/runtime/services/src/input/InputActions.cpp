/*
 * Maps named actions and axes to bound inputs and answers queries about them. defaults() builds
 * the built-in tables. beginStep() has to run once per step before any query: it keeps the pointer
 * to the input state and works out which actions were newly pressed. down() and axis() then read
 * the state through that kept pointer, while pressed() returns the answer stored by beginStep().
 * The input state must therefore stay alive until the next beginStep() replaces it.
 */
#include <orvane/runtime/InputActions.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <orvane/input/InputState.h>

namespace orvane {
namespace {

// Each name must be one that InputBinding::parse() accepts, because the result is dereferenced
// unchecked. This is for the literals in defaults(); names from a settings file go through
// readInputList(), which reports unknown ones.
InputActions::BindingList bindings(std::initializer_list<std::string_view> names)
{
    InputActions::BindingList list;
    for (const std::string_view name : names) {
        list.push_back(*InputBinding::parse(name));
    }
    return list;
}

InputActions::Axis axisOf(std::initializer_list<std::string_view> negative,
                          std::initializer_list<std::string_view> positive, GamepadAxis gamepad, bool invert)
{
    return {bindings(negative), bindings(positive), gamepad, invert};
}

bool anyDown(const InputActions::BindingList& list, const InputState& input)
{
    return std::any_of(list.begin(), list.end(), [&](const InputBinding& binding) { return binding.down(input); });
}

// Axis bindings have no press counters and add nothing.
std::uint64_t pressTotal(const InputActions::BindingList& list, const InputState& input)
{
    // Presses are summed over the whole list, so a press on a second bound input changes the total
    // even while the first is still held.
    std::uint64_t total = 0;
    for (const InputBinding& binding : list) {
        // A negative index wraps to a huge number here, so the one upper-bound test in each case
        // rejects it as well.
        const auto index = static_cast<std::size_t>(binding.index);
        switch (binding.kind) {
        case InputBinding::Kind::Key:
            total += index < kKeyCount ? input.pressCount(static_cast<Key>(index)) : 0u;
            break;
        case InputBinding::Kind::MouseButton:
            total += index < kMouseButtonCount ? input.pressCount(static_cast<MouseButton>(index)) : 0u;
            break;
        case InputBinding::Kind::GamepadButton:
            total += index < kGamepadButtonCount ? input.pressCount(static_cast<GamepadButton>(index)) : 0u;
            break;
        case InputBinding::Kind::GamepadAxisPlus:
        case InputBinding::Kind::GamepadAxisMinus:
            break;
        }
    }
    return total;
}

float strongest(const InputActions::BindingList& list, const InputState& input)
{
    // Starting at 0 gives an empty list the strength 0. The maximum is taken, not the sum, so
    // holding D and Right together does not move twice as fast.
    float best = 0.0f;
    for (const InputBinding& binding : list) {
        best = std::max(best, binding.value(input));
    }
    return best;
}

} // namespace

InputActions InputActions::defaults()
{
    InputActions set;
    // One input may serve several actions: Gamepad.A is both Jump and Submit, Escape both Pause
    // and Cancel. A press is reported for each of them, and the caller decides which one it asks
    // for.
    set.actions = {
        {"Jump", bindings({"Space", "Gamepad.A"})},
        {"Fire", bindings({"Mouse.Left", "Gamepad.RightTrigger"})},
        {"Aim", bindings({"Mouse.Right", "Gamepad.LeftTrigger"})},
        {"Interact", bindings({"E", "Gamepad.X"})},
        {"Sprint", bindings({"LeftShift", "Gamepad.LeftStick"})},
        {"Crouch", bindings({"C", "LeftCtrl", "Gamepad.B"})},
        {"Pause", bindings({"Escape", "Gamepad.Start"})},
        {"Submit", bindings({"Enter", "Gamepad.A"})},
        {"Cancel", bindings({"Escape", "Backspace", "Gamepad.B"})},
        {"Up", bindings({"Up", "Gamepad.DPadUp", "Gamepad.LeftY-"})},
        // Tab steps the menu focus forward.
        {"Down", bindings({"Down", "Tab", "Gamepad.DPadDown", "Gamepad.LeftY+"})},
        {"Left", bindings({"Left", "Gamepad.DPadLeft", "Gamepad.LeftX-"})},
        {"Right", bindings({"Right", "Gamepad.DPadRight", "Gamepad.LeftX+"})},
    };
    // A stick pushed up reads negative in the input state: the Y axes invert it so up is +1.
    set.axes = {
        {"MoveX", axisOf({"A", "Left"}, {"D", "Right"}, GamepadAxis::LeftX, false)},
        {"MoveY", axisOf({"S", "Down"}, {"W", "Up"}, GamepadAxis::LeftY, true)},
        {"LookX", axisOf({}, {}, GamepadAxis::RightX, false)},
        {"LookY", axisOf({}, {}, GamepadAxis::RightY, true)},
    };
    return set;
}

void InputActions::beginStep(const InputState* input)
{
    input_ = input;
    for (const auto& [name, list] : actions) {
        const bool isDown = input != nullptr && anyDown(list, *input);
        const std::uint64_t total = input != nullptr ? pressTotal(list, *input) : 0;
        // The first time a name is seen, these lookups create its entries as false and 0.
        bool& wasDown = wasDown_[name];
        std::uint64_t& lastTotal = pressTotals_[name];
        // The second test catches presses the down state misses. A key tapped and released between
        // two steps has isDown false, but its total went from 4 to 5. Axis bindings have no
        // counter and rely on the first test alone. Without sampled_, presses counted before the
        // first step would be reported as new, since lastTotal starts at 0.
        pressedNow_[name] = (isDown && !wasDown) || (sampled_ && total != lastTotal);
        lastTotal = total;
        wasDown = isDown;
    }
    sampled_ = true;
}

bool InputActions::down(std::string_view action) const
{
    if (input_ == nullptr) {
        return false;
    }
    const auto found = actions.find(action);
    return found != actions.end() && anyDown(found->second, *input_);
}

bool InputActions::pressed(std::string_view action) const
{
    // beginStep() does not erase the entries of actions removed from the table, so a stale one
    // must not answer here.
    if (!actions.contains(action)) {
        return false;
    }
    const auto found = pressedNow_.find(action);
    return found != pressedNow_.end() && found->second;
}

float InputActions::axis(std::string_view name) const
{
    if (input_ == nullptr) {
        return 0.0f;
    }
    const auto found = axes.find(name);
    if (found == axes.end()) {
        return 0.0f;
    }
    const Axis& entry = found->second;
    // Opposite keys cancel out: A and D held together give 1 - 1 = 0.
    float result = strongest(entry.positive, *input_) - strongest(entry.negative, *input_);
    if (entry.gamepad && static_cast<std::size_t>(*entry.gamepad) < kGamepadAxisCount) {
        // Inversion applies to the stick only; for keys the two lists already fix the direction.
        // For MoveY a raw reading of -0.4 becomes 0.4, which counts if no key is held and loses to
        // W at 1.
        float stick = input_->axis(*entry.gamepad);
        if (entry.invert) {
            stick = -stick;
        }
        // Strictly stronger: a key at full strength wins over a stick at full deflection.
        if (std::abs(stick) > std::abs(result)) {
            result = stick;
        }
    }
    return std::clamp(result, -1.0f, 1.0f);
}

} // namespace orvane
