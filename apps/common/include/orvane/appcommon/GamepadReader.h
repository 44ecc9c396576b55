#pragma once

// Reads one game controller into a viewport's InputState, once per frame. On Linux
// the controller is the first event device (/dev/input/event*) with gamepad buttons,
// and its state is polled (pressed buttons and axis values) rather than followed
// event by event, as XInput is polled on Windows.
//
// While no controller is in use the reader looks for one at most every 2 seconds;
// finding one logs "gamepad connected (<device name>)" on "Input". A failed read
// means the controller went away: "gamepad disconnected" is logged once, the input
// state's gamepad is disconnected (buttons released, axes zero), and the search
// starts again. Devices that cannot be opened or are not character devices count as
// absent; nothing blocks and nothing else is logged.
//
// Mapping: buttons by the kernel's BTN_A/B/X/Y codes (BTN_X is also the kernel's
// BTN_NORTH: a controller that names its buttons by position reports its top button
// as X), bumpers, Back (BTN_SELECT), Start, stick clicks and the D-pad (its buttons
// or the hat axes); Guide is never set. Sticks are scaled from each axis's reported
// range to -1..1 (up is negative, as the kernel reports it), given a radial dead zone
// of 0.15 and clamped; triggers are scaled to 0..1.
//
// Not thread-safe: one reader per viewport, polled on the main thread.

#include <array>
#include <bitset>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <orvane/appcommon/Export.h>
#include <orvane/input/InputState.h>

namespace orvane::app {

// One reading of a controller in the kernel's terms, before mapping.
struct RawGamepadState {
    static constexpr std::size_t kKeyCodes = 0x300; // KEY_MAX + 1
    static constexpr std::size_t kAxisCodes = 0x40; // ABS_MAX + 1
    struct Axis {
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        bool present = false;
    };
    std::bitset<kKeyCodes> pressed; // by key or button code (BTN_A = 0x130, ...)
    std::array<Axis, kAxisCodes> axes{}; // by axis code (ABS_X = 0, ...)
};

// Where controllers come from: the kernel's event devices, or a test's fake.
class ORVANE_APPCOMMON_API GamepadSource {
public:
    virtual ~GamepadSource();
    // Looks for a controller and opens it; its name, or nothing when none was found.
    virtual std::optional<std::string> open() = 0;
    // The open controller's current state; false when it is gone (it is then closed).
    virtual bool read(RawGamepadState& state) = 0;
};

class ORVANE_APPCOMMON_API GamepadReader {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds kScanInterval{2};
    static constexpr float kStickDeadZone = 0.15f;

    // Controllers among the event devices in `deviceFolder`.
    explicit GamepadReader(std::filesystem::path deviceFolder = "/dev/input");
    GamepadReader(std::unique_ptr<GamepadSource> source, Clock clock);
    ~GamepadReader();
    GamepadReader(const GamepadReader&) = delete;
    GamepadReader& operator=(const GamepadReader&) = delete;

    void poll(InputState& input);

    // Writes the buttons and axes of `state` into `input` (the mapping above).
    static void apply(const RawGamepadState& state, InputState& input);
    // Radial dead zone: a length up to `deadZone` becomes 0; beyond it the direction
    // stays and the length becomes min((length - deadZone) / (1 - deadZone), 1).
    static void applyDeadZone(float& x, float& y, float deadZone);

private:
    std::unique_ptr<GamepadSource> source_;
    Clock clock_;
    bool connected_ = false;
    std::chrono::steady_clock::time_point nextScan_{};
    RawGamepadState state_;
};

// The kernel's event devices in `folder` as a source (exported for tests).
ORVANE_APPCOMMON_API std::unique_ptr<GamepadSource> makeEventDeviceSource(std::filesystem::path folder);

} // namespace orvane::app
