#pragma once

// The wheels a VehicleComponent gives its chassis: where they hang, how big they are,
// how far their suspension travels and how far the front wheels steer. The physics
// world builds its vehicles from this; editors and debug views can draw the same
// wheels.
//
// Vehicle frame: up +Y, forward -Z, right +X. Wheels in the order front left, front
// right, rear left, rear right (even indices on the left, -X). Attachment points are
// in the chassis entity's frame, after its world scale (negative scales count as
// positive) and with the collider's offset applied; each wheel hangs from its point
// along -Y. Invariants: radius >= 0.05, width >= 0.02, 0.02 <= suspensionMin <
// suspensionMax, maxSteerDegrees in [0, 80], engineTorque >= 0. Non-finite fields are
// passed through (check them before building). Pure functions: thread-safe, never
// fail.

#include <array>
#include <cstddef>

#include <glm/vec3.hpp>

#include <orvane/runtime/Export.h>
#include <orvane/scene/PhysicsComponents.h>

namespace orvane {

inline constexpr std::size_t kVehicleWheelCount = 4;

struct VehicleGeometry {
    std::array<glm::vec3, kVehicleWheelCount> attachments{};
    float wheelRadius = 0.35f;
    float wheelWidth = 0.25f;
    float suspensionMin = 0.06f; // suspension length when fully compressed
    float suspensionMax = 0.3f;  // when fully extended, where its spring is at rest
    float maxSteerDegrees = 30.0f; // front wheels; the rear wheels never steer
    float engineTorque = 500.0f;   // newton metres
};

inline bool isFrontWheel(std::size_t wheel)
{
    return wheel < 2;
}

// The chassis extents come from a box collider's size, or from its radius for the
// other shapes.
ORVANE_RUNTIME_API VehicleGeometry vehicleGeometry(const VehicleComponent& vehicle, const ColliderComponent& chassis,
                                                   const glm::vec3& worldScale);

} // namespace orvane
