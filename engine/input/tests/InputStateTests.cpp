/*
 * Checks that each InputState setter changes what it should and nothing else. A Snapshot copies
 * everything the public readers return. Each table case prepares a state, takes a snapshot, runs
 * the action on the state, applies the expected edits to the snapshot and compares it with a new
 * one. An unexpected side effect therefore fails the case even when its edits do not mention the
 * field. Static assertions fix the enumerations' size and numbering at compile time.
 */
#include <orvane/input/InputState.h>

#include <array>
#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// One byte per enumerator gives a range of 0 to 255, which is why 255 is the highest bad value
// tried below.
static_assert(std::is_same_v<std::underlying_type_t<Key>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<MouseButton>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<GamepadButton>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<GamepadAxis>, std::uint8_t>);
// Enumerator values index the state arrays and the name tables, so inserting or reordering keys
// shifts them and breaks the build here.
static_assert(static_cast<int>(Key::W) == 0 && static_cast<int>(Key::Space) == 11);
static_assert(static_cast<int>(Key::Escape) == 15 && static_cast<int>(Key::B) == 19);
static_assert(static_cast<int>(Key::Num0) == 38 && static_cast<int>(Key::Num9) == kKeyCount - 1);
// Ties each count constant to its last enumerator: adding one before it without raising the
// constant fails to compile.
static_assert(static_cast<int>(MouseButton::Middle) == kMouseButtonCount - 1);
static_assert(static_cast<int>(GamepadButton::DPadRight) == kGamepadButtonCount - 1);
static_assert(static_cast<int>(GamepadAxis::RightTrigger) == kGamepadAxisCount - 1);

// Everything a reader can see, so a case checks that nothing else changed.
struct Snapshot {
    std::array<bool, kKeyCount> keyDown{};
    std::array<std::uint32_t, kKeyCount> keyPresses{};
    std::array<bool, kMouseButtonCount> mouseDown{};
    std::array<std::uint32_t, kMouseButtonCount> mousePresses{};
    std::array<std::uint32_t, kMouseButtonCount> mouseReleases{};
    std::array<bool, kGamepadButtonCount> padDown{};
    std::array<std::uint32_t, kGamepadButtonCount> padPresses{};
    std::array<float, kGamepadAxisCount> axes{};
    bool connected = false;
    float mouseX = 0, mouseY = 0, deltaX = 0, deltaY = 0, scroll = 0;

    // Compares every member, floats exactly. The cases use values such as 0.5 and 1.5 that binary
    // floats hold without rounding, so no tolerance is needed.
    bool operator==(const Snapshot&) const = default;
};

// Reads through the public interface only. The readers do not check their argument, so each loop
// must stop at its enumeration's count.
Snapshot snapshot(const InputState& state)
{
    Snapshot s;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        s.keyDown[i] = state.isDown(Key(i));
        s.keyPresses[i] = state.pressCount(Key(i));
    }
    for (std::size_t i = 0; i < kMouseButtonCount; ++i) {
        s.mouseDown[i] = state.isDown(MouseButton(i));
        s.mousePresses[i] = state.pressCount(MouseButton(i));
        s.mouseReleases[i] = state.releaseCount(MouseButton(i));
    }
    for (std::size_t i = 0; i < kGamepadButtonCount; ++i) {
        s.padDown[i] = state.isDown(GamepadButton(i));
        s.padPresses[i] = state.pressCount(GamepadButton(i));
    }
    for (std::size_t i = 0; i < kGamepadAxisCount; ++i) {
        s.axes[i] = state.axis(GamepadAxis(i));
    }
    s.connected = state.gamepadConnected();
    s.mouseX = state.mousePosition().x;
    s.mouseY = state.mousePosition().y;
    s.deltaX = state.mouseDelta().x;
    s.deltaY = state.mouseDelta().y;
    s.scroll = state.scrollDelta();
    return s;
}

// Snapshot arrays take plain indexes, so the enumerators used in the expectations are converted
// once here.
constexpr auto kW = static_cast<std::size_t>(Key::W);
constexpr auto kLeft = static_cast<std::size_t>(MouseButton::Left);
constexpr auto kRight = static_cast<std::size_t>(MouseButton::Right);
constexpr auto kPadA = static_cast<std::size_t>(GamepadButton::A);
constexpr auto kPadB = static_cast<std::size_t>(GamepadButton::B);

// A state with something held, pressed, moved and connected everywhere.
void busyState(InputState& s)
{
    // Each key, button and pad button set here goes from up to down once, so its press count is 1
    // and its release count, where there is one, is 0.
    s.setKey(Key::W, true);
    s.setKey(Key::Num9, true);
    s.setMouseButton(MouseButton::Right, true);
    s.setGamepadConnected(true);
    s.setGamepadButton(GamepadButton::A, true);
    s.setGamepadButton(GamepadButton::B, true);
    s.setGamepadAxis(GamepadAxis::LeftX, 0.5f);
    s.setGamepadAxis(GamepadAxis::RightTrigger, 1.0f);
    s.setMousePosition({10.0f, 20.0f});
    s.addMouseDelta({3.0f, -4.0f});
    s.addScroll(2.0f);
}

TEST(InputState, SettersChangeExactlyWhatTheyShould)
{
    // The steps are plain function pointers, so the lambdas in the table cannot capture;
    // everything they need arrives through the parameter.
    struct Case {
        const char* name;
        void (*setup)(InputState&);
        void (*act)(InputState&);
        // Applied to the snapshot taken before act: the expected snapshot after it.
        void (*expect)(Snapshot&);
    };
    const Case cases[] = {
        {"a held key repeating counts one press", [](InputState&) {},
         [](InputState& s) {
             s.setKey(Key::W, true);
             // Repeats the report while the key is down; only the first call changes the state, so
             // the count stays at 1.
             s.setKey(Key::W, true);
         },
         [](Snapshot& e) {
             e.keyDown[kW] = true;
             e.keyPresses[kW] = 1;
         }},
        {"releasing a key counts nothing", [](InputState& s) { s.setKey(Key::W, true); },
         [](InputState& s) { s.setKey(Key::W, false); }, [](Snapshot& e) { e.keyDown[kW] = false; }},
        {"a key pressed again counts again",
         [](InputState& s) {
             // Setup leaves the key up with a count of 1. The action adds one more press and
             // release, so the count becomes 2 and the held state does not differ.
             s.setKey(Key::W, true);
             s.setKey(Key::W, false);
         },
         [](InputState& s) {
             s.setKey(Key::W, true);
             s.setKey(Key::W, false);
         },
         [](Snapshot& e) { e.keyPresses[kW] = 2; }},
        {"a click between frames counts a press and a release", [](InputState&) {},
         [](InputState& s) {
             // Both calls come without an endFrame between them. The button ends up as it began,
             // so only the two counters show that a click happened.
             s.setMouseButton(MouseButton::Left, true);
             s.setMouseButton(MouseButton::Left, false);
         },
         [](Snapshot& e) {
             e.mousePresses[kLeft] = 1;
             e.mouseReleases[kLeft] = 1;
         }},
        {"a held mouse button repeating counts one press", [](InputState&) {},
         [](InputState& s) {
             s.setMouseButton(MouseButton::Right, true);
             s.setMouseButton(MouseButton::Right, true);
         },
         [](Snapshot& e) {
             e.mouseDown[kRight] = true;
             e.mousePresses[kRight] = 1;
         }},
        {"a gamepad button counts presses like a key", [](InputState&) {},
         [](InputState& s) {
             s.setGamepadButton(GamepadButton::A, true);
             s.setGamepadButton(GamepadButton::A, true);
             // The final release puts the button back up, so the single press is the only
             // difference expected.
             s.setGamepadButton(GamepadButton::A, false);
         },
         [](Snapshot& e) { e.padPresses[kPadA] = 1; }},
        {"axes are stored unclamped", [](InputState&) {},
         [](InputState& s) {
             s.setGamepadAxis(GamepadAxis::LeftTrigger, 1.5f);
             s.setGamepadAxis(GamepadAxis::RightY, -3.0f);
         },
         [](Snapshot& e) {
             // Index 4 is LeftTrigger and index 3 is RightY, by their order in GamepadAxis.
             e.axes[4] = 1.5f;
             e.axes[3] = -3.0f;
         }},
        {"mouse motion and scroll accumulate", [](InputState&) {},
         [](InputState& s) {
             s.addMouseDelta({1.0f, 2.0f});
             s.addMouseDelta({3.0f, 4.0f});
             s.addScroll(1.0f);
             s.addScroll(0.5f);
             s.setMousePosition({7.0f, 8.0f});
         },
         [](Snapshot& e) {
             // Motion is summed per component, 1 + 3 = 4 and 2 + 4 = 6, and scroll gives 1 + 0.5 =
             // 1.5. The position is replaced, not added to.
             e.deltaX = 4.0f;
             e.deltaY = 6.0f;
             e.scroll = 1.5f;
             e.mouseX = 7.0f;
             e.mouseY = 8.0f;
         }},
        {"endFrame clears only the motion", busyState, [](InputState& s) { s.endFrame(); },
         [](Snapshot& e) { e.deltaX = e.deltaY = e.scroll = 0.0f; }},
        {"releaseAll releases keys and mouse, keeps the gamepad", busyState, [](InputState& s) { s.releaseAll(); },
         [](Snapshot& e) {
             // Press counts are not edited, so the case also requires them to survive the release.
             e.keyDown.fill(false);
             e.mouseDown[kRight] = false;
             // Only the right button was held, so only its release is counted; the left one stays
             // at 0.
             e.mouseReleases[kRight] = 1;
             e.deltaX = e.deltaY = e.scroll = 0.0f;
         }},
        {"disconnecting the gamepad releases it without counting", busyState,
         [](InputState& s) { s.setGamepadConnected(false); },
         [](Snapshot& e) {
             e.connected = false;
             // These are the two pad buttons busyState holds. Their press counts must stay at 1.
             e.padDown[kPadA] = e.padDown[kPadB] = false;
             e.axes.fill(0.0f);
         }},
        {"values outside the enumerations change nothing", busyState,
         [](InputState& s) {
             // 48 is the first value past Num9, which is 47. The lists for the other enumerations
             // likewise start at their counts: 3, 15 and 6.
             for (int value : {48, 49, 200, 255}) {
                 // Sends down and then up, so a write that got through could show as a changed
                 // count even after the release.
                 s.setKey(static_cast<Key>(value), true);
                 s.setKey(static_cast<Key>(value), false);
             }
             for (int value : {3, 4, 255}) {
                 s.setMouseButton(static_cast<MouseButton>(value), true);
                 s.setMouseButton(static_cast<MouseButton>(value), false);
             }
             for (int value : {15, 16, 255}) {
                 s.setGamepadButton(static_cast<GamepadButton>(value), true);
                 s.setGamepadButton(static_cast<GamepadButton>(value), false);
             }
             for (int value : {6, 7, 255}) {
                 s.setGamepadAxis(static_cast<GamepadAxis>(value), 9.0f);
             }
         },
         [](Snapshot&) {}},
    };

    // Both sides are value-initialised, which gives the cases a known starting point of zero
    // counts and nothing held.
    EXPECT_EQ(snapshot(InputState()), Snapshot()) << "a new state is all zero";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case keeps counts from carrying over to the next.
        InputState state;
        c.setup(state);
        // Taken after setup and before the action, so the expectation only has to describe what
        // the action changes.
        Snapshot expected = snapshot(state);
        c.act(state);
        c.expect(expected);
        EXPECT_EQ(snapshot(state), expected);
    }
}

} // namespace
} // namespace orvane
