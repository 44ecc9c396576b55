/*
 * Turns a joint component into the numbers a constraint works with: hinge angles in radians,
 * slider travel, distance bounds, spring and motor. Out-of-order or out-of-range input is pulled
 * into range, while non-finite input is only flagged, so a caller must check that flag before
 * using the values.
 */
#include <orvane/runtime/JointSettings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/trigonometric.hpp>

#include <orvane/core/MathUtils.h>

namespace orvane {
namespace {

constexpr float kMaxHingeDegrees = 180.0f;

bool finite(const JointComponent& joint)
{
    return isFinite(joint.anchor) && isFinite(joint.axis) && isFinite(joint.minLimit) && isFinite(joint.maxLimit) &&
           isFinite(joint.minDistance) && isFinite(joint.maxDistance) && isFinite(joint.spring) &&
           isFinite(joint.motorSpeed) && isFinite(joint.motorForce);
}

} // namespace

bool isKnownJointType(JointType type)
{
    switch (type) {
    case JointType::Fixed:
    case JointType::Hinge:
    case JointType::Ball:
    case JointType::Slider:
    case JointType::Distance:
        return true;
    }
    return false;
}

JointSettings jointSettings(const JointComponent& joint)
{
    JointSettings settings;
    settings.knownType = isKnownJointType(joint.type);
    // An unknown type is laid out as a hinge, so the switch below has a case for it; knownType
    // keeps the difference visible.
    settings.type = settings.knownType ? joint.type : JointType::Hinge;
    settings.finite = finite(joint);
    settings.motorForce = std::max(0.0f, joint.motorForce);

    switch (settings.type) {
    case JointType::Hinge:
        // The range always includes 0: a minLimit of 30 becomes 0 and one of -200 becomes -180
        // degrees before conversion. With limits off, the bounds are the exact values isFreeRange
        // compares against.
        settings.minLimit = joint.limits ? glm::radians(std::clamp(joint.minLimit, -kMaxHingeDegrees, 0.0f)) : -kPi;
        settings.maxLimit = joint.limits ? glm::radians(std::clamp(joint.maxLimit, 0.0f, kMaxHingeDegrees)) : kPi;
        settings.motorSpeed = glm::radians(joint.motorSpeed);
        break;
    case JointType::Slider:
        settings.minLimit = joint.limits ? std::min(0.0f, joint.minLimit) : -FLT_MAX;
        settings.maxLimit = joint.limits ? std::max(0.0f, joint.maxLimit) : FLT_MAX;
        settings.motorSpeed = joint.motorSpeed;
        break;
    case JointType::Distance:
        settings.minDistance = std::max(0.0f, joint.minDistance);
        // A maximum below the minimum is raised to it: 2 and 1 give 2 and 2.
        settings.maxDistance = joint.maxDistance > 0.0f ? std::max(settings.minDistance, joint.maxDistance)
                                                        : JointSettings::kDistanceAtCreation;
        settings.springHz = std::max(0.0f, joint.spring);
        break;
    case JointType::Fixed:
    case JointType::Ball:
        break;
    }
    return settings;
}

bool isFreeRange(const JointSettings& settings)
{
    if (settings.type == JointType::Hinge) {
        return settings.minLimit <= -kPi && settings.maxLimit >= kPi;
    }
    return settings.minLimit <= -FLT_MAX && settings.maxLimit >= FLT_MAX;
}

} // namespace orvane
