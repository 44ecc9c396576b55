/*
 * Feeds a gamepad's state into InputState, one poll at a time. While none is connected, poll looks
 * for one at most once per kScanInterval; once connected, it reads the raw state on each call and
 * apply translates it, until a failed read marks the gamepad as gone. Axis values are first scaled
 * by their own range, then the sticks pass through a dead zone taken over both axes together.
 */
#include <orvane/appcommon/GamepadReader.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <linux/input-event-codes.h>

#include <orvane/core/Log.h>

namespace orvane::app {
namespace {

struct ButtonRow {
    int code;
    GamepadButton button;
};

// The D-pad is not here, as it may arrive as buttons or as a hat axis; apply joins the two.
constexpr std::array kButtonRows{
    ButtonRow{BTN_A, GamepadButton::A},
    ButtonRow{BTN_B, GamepadButton::B},
    ButtonRow{BTN_X, GamepadButton::X},
    ButtonRow{BTN_Y, GamepadButton::Y},
    ButtonRow{BTN_TL, GamepadButton::LeftBumper},
    ButtonRow{BTN_TR, GamepadButton::RightBumper},
    ButtonRow{BTN_SELECT, GamepadButton::Back},
    ButtonRow{BTN_START, GamepadButton::Start},
    ButtonRow{BTN_THUMBL, GamepadButton::LeftStick},
    ButtonRow{BTN_THUMBR, GamepadButton::RightStick},
};

// -1..1 from the axis's range, centred between its ends.
float stickValue(const RawGamepadState::Axis& axis)
{
    // Worked in double, as the width of a large range could overflow an int. For 0..255, half and
    // centre are both 127.5, so 0 gives -1 and 255 gives 1.
    const double half = (static_cast<double>(axis.maximum) - axis.minimum) / 2.0;
    if (!axis.present || half <= 0.0) {
        return 0.0f;
    }
    const double centre = (static_cast<double>(axis.maximum) + axis.minimum) / 2.0;
    return static_cast<float>((axis.value - centre) / half);
}

// 0..1 from the axis's range.
float triggerValue(const RawGamepadState::Axis& axis)
{
    // For 0..255, a value of 51 gives 0.2.
    const double span = static_cast<double>(axis.maximum) - axis.minimum;
    if (!axis.present || span <= 0.0) {
        return 0.0f;
    }
    return static_cast<float>(std::clamp((axis.value - static_cast<double>(axis.minimum)) / span, 0.0, 1.0));
}

void setStick(InputState& input, GamepadAxis xAxis, GamepadAxis yAxis, float x, float y)
{
    GamepadReader::applyDeadZone(x, y, GamepadReader::kStickDeadZone);
    input.setGamepadAxis(xAxis, std::clamp(x, -1.0f, 1.0f));
    input.setGamepadAxis(yAxis, std::clamp(y, -1.0f, 1.0f));
}

} // namespace

GamepadSource::~GamepadSource() = default;

GamepadReader::GamepadReader(std::filesystem::path deviceFolder)
    : GamepadReader(makeEventDeviceSource(std::move(deviceFolder)), [] { return std::chrono::steady_clock::now(); })
{
}

// `source` must not be null, as poll uses it unchecked.
GamepadReader::GamepadReader(std::unique_ptr<GamepadSource> source, Clock clock)
    : source_(std::move(source)),
      clock_(std::move(clock))
{
}

GamepadReader::~GamepadReader() = default;

void GamepadReader::poll(InputState& input)
{
    if (!connected_) {
        const auto now = clock_();
        if (now < nextScan_) {
            return;
        }
        // Set before the search, so one that finds nothing also waits for the next interval.
        nextScan_ = now + kScanInterval;
        const std::optional<std::string> name = source_->open();
        if (!name) {
            return;
        }
        // Goes on to the read below, so the first state arrives in the same poll.
        connected_ = true;
        input.setGamepadConnected(true);
        log::info("Input", "gamepad connected ({})", *name);
    }
    if (!source_->read(state_)) {
        connected_ = false;
        input.setGamepadConnected(false);
        log::info("Input", "gamepad disconnected");
        return;
    }
    apply(state_, input);
}

void GamepadReader::apply(const RawGamepadState& state, InputState& input)
{
    for (const ButtonRow& row : kButtonRows) {
        input.setGamepadButton(row.button, state.pressed.test(static_cast<std::size_t>(row.code)));
    }
    const auto& hatX = state.axes[ABS_HAT0X];
    const auto& hatY = state.axes[ABS_HAT0Y];
    // A hat reports up and left as negative: a value of -1 times the sign -1 is above zero, so up
    // is pressed.
    const auto hat = [](const RawGamepadState::Axis& axis, int sign) { return axis.present && axis.value * sign > 0; };
    input.setGamepadButton(GamepadButton::DPadUp, state.pressed.test(BTN_DPAD_UP) || hat(hatY, -1));
    input.setGamepadButton(GamepadButton::DPadDown, state.pressed.test(BTN_DPAD_DOWN) || hat(hatY, 1));
    input.setGamepadButton(GamepadButton::DPadLeft, state.pressed.test(BTN_DPAD_LEFT) || hat(hatX, -1));
    input.setGamepadButton(GamepadButton::DPadRight, state.pressed.test(BTN_DPAD_RIGHT) || hat(hatX, 1));

    setStick(input, GamepadAxis::LeftX, GamepadAxis::LeftY, stickValue(state.axes[ABS_X]),
             stickValue(state.axes[ABS_Y]));
    setStick(input, GamepadAxis::RightX, GamepadAxis::RightY, stickValue(state.axes[ABS_RX]),
             stickValue(state.axes[ABS_RY]));
    input.setGamepadAxis(GamepadAxis::LeftTrigger, triggerValue(state.axes[ABS_Z]));
    input.setGamepadAxis(GamepadAxis::RightTrigger, triggerValue(state.axes[ABS_RZ]));
}

void GamepadReader::applyDeadZone(float& x, float& y, float deadZone)
{
    const float length = std::sqrt(x * x + y * y);
    // Also keeps a length of 0 away from the divisions below.
    if (length <= deadZone) {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    // Rescaled so the value rises from 0 at the zone's edge instead of jumping. With a dead zone
    // of 0.2, (0.6, 0) becomes (0.5, 0), and (1, 1) is cut to about (0.71, 0.71). `deadZone` must
    // be below 1.
    const float scale = std::min((length - deadZone) / (1.0f - deadZone), 1.0f);
    x = x / length * scale;
    y = y / length * scale;
}

} // namespace orvane::app
