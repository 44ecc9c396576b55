/*
 * Derives wheel placement and limits from the components, raising or clamping values that are too
 * small or out of range. World scale affects the chassis size and offset but not the wheels or the
 * suspension.
 */
#include <orvane/runtime/VehicleGeometry.h>

#include <algorithm>

#include <glm/common.hpp>

#include <orvane/runtime/ColliderGeometry.h>

namespace orvane {
namespace {

constexpr float kMinWheelRadius = 0.05f;
constexpr float kMinWheelWidth = 0.02f;
constexpr float kMinWheelInset = 0.05f; // from the chassis centre, on x and z
constexpr float kMinSuspension = 0.02f;
constexpr float kMinSuspensionTravel = 0.01f;
constexpr float kCompressedShare = 0.2f; // of the suspension length
constexpr float kMaxSteerDegrees = 80.0f;

} // namespace

VehicleGeometry vehicleGeometry(const VehicleComponent& vehicle, const ColliderComponent& chassis,
                                const glm::vec3& worldScale)
{
    const glm::vec3 s = glm::abs(worldScale);
    // An unknown shape is built as the box, so it hangs its wheels like one.
    const bool box = chassis.shape == ColliderShape::Box || !isKnownShape(chassis.shape);
    const glm::vec3 half = box ? chassis.size / 2.0f : glm::vec3(chassis.radius);

    VehicleGeometry geometry;
    geometry.wheelRadius = std::max(kMinWheelRadius, vehicle.wheelRadius);
    geometry.wheelWidth = std::max(kMinWheelWidth, vehicle.wheelWidth);
    // Wheels sit inside the chassis outline: a 2 x 1 x 4 box at scale 1 with wheels 0.2 wide and
    // 0.3 in radius gives x = 0.9, z = 1.7 and y = -0.25.
    const float x = std::max(kMinWheelInset, s.x * half.x - geometry.wheelWidth / 2.0f);
    const float z = std::max(kMinWheelInset, s.z * half.z - geometry.wheelRadius);
    const float y = -s.y * half.y / 2.0f;
    const glm::vec3 offset = chassis.offset * s;
    // Front is -Z and left is -X, so the order is front left, front right, rear left, rear right.
    // VehiclePass uses the same indices for its wheel names.
    geometry.attachments = {glm::vec3(-x, y, -z) + offset, glm::vec3(x, y, -z) + offset, glm::vec3(-x, y, z) + offset,
                            glm::vec3(x, y, z) + offset};

    geometry.suspensionMin = std::max(kMinSuspension, kCompressedShare * vehicle.suspensionLength);
    // Some travel is kept even for a length of 0, which gives 0.02 to 0.03.
    geometry.suspensionMax = std::max(geometry.suspensionMin + kMinSuspensionTravel, vehicle.suspensionLength);
    geometry.maxSteerDegrees = std::clamp(vehicle.maxSteer, 0.0f, kMaxSteerDegrees);
    geometry.engineTorque = std::max(0.0f, vehicle.engineTorque);
    return geometry;
}

} // namespace orvane
