/*
 * Pins down the text form and the readings of an input binding, a kind paired with an index. Names
 * go through parse() and come back through name(), bindings outside their enumeration are built by
 * hand because no name leads to them, and parsed bindings are read against an InputState filled by
 * the test. Each test walks a table under SCOPED_TRACE, so a failure shows which row it belongs
 * to.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/input/InputState.h>
#include <orvane/runtime/InputBinding.h>

namespace orvane::runtime_tests {
namespace {

using Kind = InputBinding::Kind;

TEST(InputBinding, ParsesNamesExactlyAndWritesThemCanonically)
{
    struct Case {
        std::string text;
        std::optional<InputBinding> binding;
        std::string name; // what name() writes back
    };
    const std::vector<Case> cases{
        {"W", InputBinding{Kind::Key, 0}, "W"},
        {"Space", InputBinding{Kind::Key, 11}, "Space"},
        {"Num9", InputBinding{Kind::Key, 47}, "Num9"},
        {"Mouse.Left", InputBinding{Kind::MouseButton, 0}, "Mouse.Left"},
        {"Mouse.Middle", InputBinding{Kind::MouseButton, 2}, "Mouse.Middle"},
        {"Gamepad.A", InputBinding{Kind::GamepadButton, 0}, "Gamepad.A"},
        {"Gamepad.DPadRight", InputBinding{Kind::GamepadButton, 14}, "Gamepad.DPadRight"},
        // Button names win over axis names.
        {"Gamepad.LeftStick", InputBinding{Kind::GamepadButton, 9}, "Gamepad.LeftStick"},
        {"Gamepad.LeftX", InputBinding{Kind::GamepadAxisPlus, 0}, "Gamepad.LeftX+"},
        {"Gamepad.LeftX+", InputBinding{Kind::GamepadAxisPlus, 0}, "Gamepad.LeftX+"},
        {"Gamepad.LeftY-", InputBinding{Kind::GamepadAxisMinus, 1}, "Gamepad.LeftY-"},
        {"Gamepad.RightTrigger", InputBinding{Kind::GamepadAxisPlus, 5}, "Gamepad.RightTrigger"},
        // Triggers have no sign: the negative half is written as the trigger.
        {"Gamepad.LeftTrigger-", InputBinding{Kind::GamepadAxisMinus, 4}, "Gamepad.LeftTrigger"},
        // Case-sensitive, no trimming, no fallback from a prefix to the key names.
        {"space", std::nullopt, ""},
        {"Mouse.left", std::nullopt, ""},
        {"gamepad.A", std::nullopt, ""},
        {" W", std::nullopt, ""},
        {"Mouse.", std::nullopt, ""},
        {"Gamepad.", std::nullopt, ""},
        {"Gamepad.-", std::nullopt, ""},
        {"Gamepad.W", std::nullopt, ""},
        {"Gamepad.A+", std::nullopt, ""},
        {"Mouse.Left+", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = InputBinding::parse(c.text);
        // Has to be an ASSERT: if parse() accepts a name the table rejects, going on would
        // dereference the empty c.binding below.
        ASSERT_EQ(parsed.has_value(), c.binding.has_value());
        if (!parsed) {
            continue;
        }
        EXPECT_EQ(*parsed, *c.binding);
        EXPECT_EQ(parsed->name(), c.name);
        // Asks only that the written name parses, not that it gives the same binding.
        // "Gamepad.LeftTrigger-" parses to the minus half of axis 4 but is written
        // "Gamepad.LeftTrigger", which parses to a plus half.
        EXPECT_TRUE(InputBinding::parse(parsed->name()).has_value());
    }
}

TEST(InputBinding, BindingsOutsideTheirEnumerationHaveNoNameAndNoValue)
{
    InputState input;
    // W is key 0, so with it held a broken binding that fell back to index 0 of the keys would
    // read 1 instead of 0.
    input.setKey(Key::W, true);
    const std::vector<InputBinding> broken{
        {Kind::Key, 48},
        {Kind::Key, -1},
        {Kind::MouseButton, 3},
        {Kind::GamepadButton, 15},
        {Kind::GamepadAxisPlus, 6},
        {static_cast<Kind>(5), 0},
    };
    for (const InputBinding& binding : broken) {
        // Folds kind and index into one number to tell the rows apart; the last row gives 5 * 100
        // + 0 = 500.
        SCOPED_TRACE(static_cast<int>(binding.kind) * 100 + binding.index);
        EXPECT_EQ(binding.name(), "");
        EXPECT_EQ(binding.value(input), 0.0f);
    }
}

TEST(InputBinding, ValuesReadDownFlagsAndAxisHalves)
{
    InputState input;
    input.setKey(Key::Space, true);
    input.setMouseButton(MouseButton::Right, true);
    input.setGamepadButton(GamepadButton::Start, true);
    // One axis feeds two bindings: at -0.8 the minus half reads 0.8 and is down, while the plus
    // half reads 0 rather than a negative value.
    input.setGamepadAxis(GamepadAxis::LeftY, -0.8f);
    input.setGamepadAxis(GamepadAxis::RightTrigger, 0.4f);

    struct Case {
        std::string name;
        float value;
        bool down;
    };
    const std::vector<Case> cases{
        {"Space", 1.0f, true},
        {"W", 0.0f, false},
        {"Mouse.Right", 1.0f, true},
        {"Mouse.Left", 0.0f, false},
        {"Gamepad.Start", 1.0f, true},
        {"Gamepad.Back", 0.0f, false},
        {"Gamepad.LeftY-", 0.8f, true},
        {"Gamepad.LeftY+", 0.0f, false},
        // Past half travel counts as down; no dead zone is applied here.
        {"Gamepad.RightTrigger", 0.4f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name in the table must parse, since the optional is dereferenced without a check.
        const InputBinding binding = *InputBinding::parse(c.name);
        EXPECT_FLOAT_EQ(binding.value(input), c.value);
        EXPECT_EQ(binding.down(input), c.down);
    }
}

} // namespace
} // namespace orvane::runtime_tests
