/*
 * Turns throttle and wheel speed into one wheel's drive torque. Each update runs down three
 * timers, picks a gear from the throttle's sign or the engine speed, then multiplies torque
 * through the gear. Engine speed is derived from the wheels and not stored, so the gear and the
 * timers are the only state carried between steps. The sign of the result comes from the gear
 * ratio, not from the throttle.
 */
#include "physics/vehicles/Drivetrain.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <orvane/core/MathUtils.h>

namespace orvane::physics {
namespace {

constexpr std::array<float, 5> kForwardRatios{2.66f, 1.78f, 1.3f, 1.0f, 0.74f};
constexpr float kReverseRatio = -2.9f;
constexpr float kDifferentialRatio = 3.42f;
constexpr float kWheelShare = 0.25f; // two differentials, each splitting its half evenly
constexpr float kMinRpm = 1000.0f;
constexpr float kMaxRpm = 6000.0f;
constexpr float kShiftUpRpm = 4000.0f;
constexpr float kShiftDownRpm = 2000.0f;
constexpr float kSwitchTime = 0.5f;
constexpr float kClutchReleaseTime = 0.3f;
constexpr float kSwitchLatency = 0.5f;
constexpr float kRadPerSecondToRpm = 60.0f / (2.0f * kPi);

// Torque over engine speed, both as shares of their maxima: (0, 0.8), (0.66, 1), (1, 0.8).
float normalizedTorque(float speedShare)
{
    constexpr float kPeakAt = 0.66f;
    constexpr float kEnds = 0.8f;
    if (speedShare <= kPeakAt) {
        return kEnds + (1.0f - kEnds) * speedShare / kPeakAt;
    }
    return 1.0f - (1.0f - kEnds) * (speedShare - kPeakAt) / (1.0f - kPeakAt);
}

} // namespace

Drivetrain::Drivetrain(float maxEngineTorque) : maxTorque_(maxEngineTorque) {}

// Restarts all three timers together. Latency is 0.5 + 0.3 + 0.5 = 1.3 s, so the next automatic
// shift waits half a second after the clutch has closed.
void Drivetrain::shiftTo(int gear)
{
    gear_ = gear;
    switchLeft_ = kSwitchTime;
    clutchLeft_ = kClutchReleaseTime;
    latencyLeft_ = kSwitchTime + kClutchReleaseTime + kSwitchLatency;
}

float Drivetrain::gearRatio() const
{
    if (gear_ < 0) {
        return kReverseRatio;
    }
    return gear_ == 0 ? 0.0f : kForwardRatios[static_cast<std::size_t>(gear_ - 1)];
}

float Drivetrain::wheelRpm(float wheelSpeed) const
{
    return std::abs(wheelSpeed * gearRatio()) * kDifferentialRatio * kRadPerSecondToRpm;
}

float Drivetrain::engineTorque(float rpm) const
{
    if (rpm >= kMaxRpm) {
        return 0.0f; // the limiter cuts the drive
    }
    // Engine speed is raised to at least kMinRpm, so a standing vehicle can pull away: 1000 / 6000
    // gives about 0.85 of maxTorque_.
    return maxTorque_ * normalizedTorque(std::max(rpm, kMinRpm) / kMaxRpm);
}

float Drivetrain::update(float throttle, float wheelSpeed, float dt)
{
    switchLeft_ = std::max(0.0f, switchLeft_ - dt);
    if (switchLeft_ == 0.0f) {
        clutchLeft_ = std::max(0.0f, clutchLeft_ - dt);
    }
    latencyLeft_ = std::max(0.0f, latencyLeft_ - dt);

    // Throttle picks the direction; with none the gear stays.
    if (throttle > 0.0f && gear_ <= 0) {
        shiftTo(1);
    } else if (throttle < 0.0f && gear_ >= 0) {
        shiftTo(-1);
    }
    if (gear_ > 0 && latencyLeft_ == 0.0f) {
        const float rpm = wheelRpm(wheelSpeed);
        // The thresholds lie far enough apart not to hunt: shifting from first to second at 4000
        // rpm leaves 4000 x 1.78 / 2.66, about 2677 rpm, still above the downshift limit.
        if (rpm > kShiftUpRpm && gear_ < static_cast<int>(kForwardRatios.size())) {
            shiftTo(gear_ + 1);
        } else if (rpm < kShiftDownRpm && gear_ > 1) {
            shiftTo(gear_ - 1);
        }
    }
    if (switchLeft_ > 0.0f || throttle == 0.0f) {
        return 0.0f;
    }
    const float clutch = 1.0f - clutchLeft_ / kClutchReleaseTime;
    return std::abs(throttle) * engineTorque(wheelRpm(wheelSpeed)) * clutch * gearRatio() * kDifferentialRatio *
           kWheelShare;
}

} // namespace orvane::physics
