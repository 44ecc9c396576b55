/*
 * Checks two layers of controller input. GamepadReader::apply is a plain step from a raw reading
 * to an InputState, so tables of hand-made readings drive it directly. The polling around it is
 * driven through a fake source and a clock that the test moves by hand, which makes scan times
 * exact and needs no real waiting. A last test gives the reader a real folder of misleading
 * entries and puts a time limit on it.
 */
#include <orvane/appcommon/GamepadReader.h>

#include <chrono>
#include <optional>
#include <string>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

RawGamepadState::Axis stick(int value)
{
    // The fields are value, lowest, highest and whether the axis exists. The range is lopsided by
    // one step, as signed 16-bit readings are.
    return {value, -32768, 32767, true};
}

TEST(GamepadMapping, RawReadingsBecomeInputState)
{
    struct Case {
        const char* name;
        RawGamepadState state;
        GamepadAxis axis;
        float expected;
    };
    // An axis sits in the array at its Linux event code, so each case fills one slot and leaves
    // the others at their defaults.
    const auto with = [](int code, RawGamepadState::Axis axis) {
        RawGamepadState state;
        state.axes[static_cast<std::size_t>(code)] = axis;
        return state;
    };
    // Sticks lose a dead zone of 0.15 and the rest is stretched back to 0..1: 8192 is about 0.25,
    // and (0.25 - 0.15) / 0.85 is about 0.118, while 4800 is about 0.146 and reads 0. Triggers get
    // no dead zone: 51 of 255 must stay 0.2. A range whose ends are equal has no span to divide by
    // and must read 0.
    const Case axes[] = {
        {"quarter stick", with(ABS_X, stick(8192)), GamepadAxis::LeftX, 0.10f / 0.85f},
        {"full stick", with(ABS_RX, stick(32767)), GamepadAxis::RightX, 1.0f},
        {"inside the dead zone", with(ABS_X, stick(4800)), GamepadAxis::LeftX, 0.0f},
        {"stick up is negative", with(ABS_Y, stick(-32768)), GamepadAxis::LeftY, -1.0f},
        {"lowest reading clamps", with(ABS_RY, stick(-32768)), GamepadAxis::RightY, -1.0f},
        {"trigger of 0..255", with(ABS_Z, {255, 0, 255, true}), GamepadAxis::LeftTrigger, 1.0f},
        {"half trigger of 0..255", with(ABS_Z, {51, 0, 255, true}), GamepadAxis::LeftTrigger, 0.2f},
        {"trigger of 0..1023", with(ABS_RZ, {1023, 0, 1023, true}), GamepadAxis::RightTrigger, 1.0f},
        {"released trigger of 0..1023", with(ABS_RZ, {0, 0, 1023, true}), GamepadAxis::RightTrigger, 0.0f},
        {"absent axis", with(ABS_RZ, {1023, 0, 1023, false}), GamepadAxis::RightTrigger, 0.0f},
        {"empty range", with(ABS_X, {5, 5, 5, true}), GamepadAxis::LeftX, 0.0f},
    };
    for (const Case& c : axes) {
        SCOPED_TRACE(c.name);
        InputState input;
        GamepadReader::apply(c.state, input);
        EXPECT_NEAR(input.axis(c.axis), c.expected, 0.002f);
    }

    // A case presses a key or moves a hat axis; -1 in either code field means that input is
    // unused.
    struct ButtonCase {
        const char* name;
        int code;
        int axisCode;
        int axisValue;
        std::optional<GamepadButton> expected; // the only button down
    };
    const ButtonCase buttons[] = {
        {"A", BTN_A, -1, 0, GamepadButton::A},
        {"X by its code", BTN_X, -1, 0, GamepadButton::X},
        {"Back", BTN_SELECT, -1, 0, GamepadButton::Back},
        {"right stick click", BTN_THUMBR, -1, 0, GamepadButton::RightStick},
        {"D-pad button", BTN_DPAD_UP, -1, 0, GamepadButton::DPadUp},
        {"hat left", -1, ABS_HAT0X, -1, GamepadButton::DPadLeft},
        {"hat down", -1, ABS_HAT0Y, 1, GamepadButton::DPadDown},
        {"the guide button is never reported", BTN_MODE, -1, 0, std::nullopt},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        RawGamepadState state;
        if (c.code >= 0) {
            state.pressed.set(static_cast<std::size_t>(c.code));
        }
        if (c.axisCode >= 0) {
            // A hat reports -1, 0 or 1 per axis, and each end stands for one D-pad button.
            state.axes[static_cast<std::size_t>(c.axisCode)] = {c.axisValue, -1, 1, true};
        }
        InputState input;
        GamepadReader::apply(state, input);
        for (std::size_t i = 0; i < kGamepadButtonCount; ++i) {
            const auto button = static_cast<GamepadButton>(i);
            // An empty optional equals no button, so the guide button's case demands that every
            // button is up. The other cases also catch a second button pressed by mistake.
            EXPECT_EQ(input.isDown(button), c.expected == button) << "button " << i;
        }
    }
}

class FakeSource final : public GamepadSource {
public:
    std::optional<std::string> open() override
    {
        // Failed searches count too, since the test measures how often the reader looks.
        ++scans;
        return plugged ? std::optional<std::string>("Test Pad") : std::nullopt;
    }
    bool read(RawGamepadState& reading) override
    {
        // The reading is filled even when the call reports the device gone. After unplugging it
        // still holds A pressed, so a reader that applied it regardless would fail the test.
        reading = state;
        return plugged;
    }
    bool plugged = false;
    int scans = 0;
    RawGamepadState state;
};

TEST(GamepadReaderStates, ScansEveryTwoSecondsAndFollowsPlugging)
{
    auto owned = std::make_unique<FakeSource>();
    // The reader takes ownership below; this reference stays usable because the source lives as
    // long as the reader does.
    FakeSource& source = *owned;
    std::chrono::steady_clock::time_point now{10s};
    GamepadReader reader(std::move(owned), [&] { return now; });
    test::LogCapture log;
    InputState input;

    reader.poll(input);
    EXPECT_EQ(source.scans, 1);
    now += 1900ms;
    reader.poll(input);
    EXPECT_EQ(source.scans, 1) << "no scan within 2 s";
    source.plugged = true;
    source.state.pressed.set(BTN_A);
    source.state.axes[ABS_X] = stick(32767);
    // This makes exactly 2 s since the first scan, so the limit itself must already allow the next
    // one.
    now += 100ms;
    reader.poll(input);
    EXPECT_EQ(source.scans, 2);
    EXPECT_TRUE(input.gamepadConnected());
    EXPECT_TRUE(input.isDown(GamepadButton::A));
    EXPECT_FLOAT_EQ(input.axis(GamepadAxis::LeftX), 1.0f);
    for (int frame = 0; frame < 5; ++frame) {
        reader.poll(input);
    }
    EXPECT_EQ(source.scans, 2) << "a connected controller is read, not searched for";

    source.plugged = false;
    now += 500ms;
    reader.poll(input);
    // The second poll after the loss must not log the disconnection again; the exact list of lines
    // at the end checks that.
    reader.poll(input);
    EXPECT_FALSE(input.gamepadConnected());
    EXPECT_FALSE(input.isDown(GamepadButton::A));
    EXPECT_FLOAT_EQ(input.axis(GamepadAxis::LeftX), 0.0f);

    source.plugged = true;
    now += 2s;
    reader.poll(input);
    EXPECT_TRUE(input.gamepadConnected()) << "found again by the next scan";
    EXPECT_EQ(log.texts(LogLevel::Info, "Input"),
              (std::vector<std::string>{"gamepad connected (Test Pad)", "gamepad disconnected",
                                        "gamepad connected (Test Pad)"}));
}

// Files that only look like event devices: never opened as controllers, never
// blocking the frame, nothing logged.
TEST(GamepadReaderStates, EventNodesThatAreNoDevicesCountAsAbsent)
{
    test::TempDir folder;
    test::writeFileBytes(folder / "event1", std::string(64, '\0'));
    // Opening a FIFO for reading in blocking mode waits until a writer appears, which would freeze
    // the frame that polls.
    ASSERT_TRUE(test::makeFifo(folder / "event0"));
    test::LogCapture log;
    InputState input;
    // Both construction and poll run under the time limit, so a block in either one is caught.
    const bool finished = test::finishesWithin(std::chrono::seconds(5), folder / "event0", [&] {
        GamepadReader reader(folder.path());
        reader.poll(input);
    });
    EXPECT_TRUE(finished) << "the reader blocked on the FIFO";
    EXPECT_FALSE(input.gamepadConnected());
    EXPECT_TRUE(log.messages().empty());
}

} // namespace
} // namespace orvane::app
