#pragma once

// The buoyancy pass: before the solver, dynamic bodies whose centre lies over a water
// rectangle (WaterComponent with buoyancy > 0) are pushed up by the part of them
// below its surface, and slowed by the water. Keeps no records.

#include <orvane/runtime/PhysicsWorld.h>

namespace orvane::physics {

class BuoyancyPass {
public:
    explicit BuoyancyPass(PhysicsWorld::Impl& core) : core_(core) {}

    void beforeSolve(float dt);

private:
    PhysicsWorld::Impl& core_;
};

} // namespace orvane::physics
