#pragma once

// Engine, automatic gearbox and differentials of a four-wheel-drive vehicle. Bullet's
// vehicle has none of them, so this is our own model: the engine's torque follows a
// curve over its speed, the gearbox shifts by engine speed (with a pause and a clutch
// that releases gradually), and the differentials split the torque evenly over the
// four wheels.
//
// Engine speed comes from the wheels' rolling speed through the gear; the torque at
// each wheel is throttle x engine torque x gear ratio x differential ratio / 4.

namespace orvane::physics {

class Drivetrain {
public:
    explicit Drivetrain(float maxEngineTorque);

    // One step: picks the gear for the throttle (negative reverses) and the wheels'
    // mean rolling speed (rad/s, positive forward), and returns the drive torque each
    // wheel gets (positive forward).
    float update(float throttle, float wheelSpeed, float dt);

private:
    void shiftTo(int gear);
    float gearRatio() const;
    // Engine speed the wheels' rolling speed gives in the current gear.
    float wheelRpm(float wheelSpeed) const;
    float engineTorque(float rpm) const;

    float maxTorque_;
    int gear_ = 0; // 1..5, -1 reverse, 0 neutral
    float switchLeft_ = 0.0f;  // no drive while the gear changes
    float clutchLeft_ = 0.0f;  // then the clutch takes up the drive
    float latencyLeft_ = 0.0f; // before the next automatic shift
};

} // namespace orvane::physics
