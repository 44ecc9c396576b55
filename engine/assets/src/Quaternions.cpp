/*
 * Normalises quaternions with a fallback for unusable input, and interpolates between two unit
 * quaternions along the shorter arc.
 */
#include <orvane/assets/Quaternions.h>

#include <cmath>

#include <glm/ext/quaternion_geometric.hpp>

namespace orvane {

glm::quat normalizedOrIdentity(const glm::quat& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated comparison also catches NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return q * (1.0f / length);
}

glm::quat slerpShortestArc(const glm::quat& q0, const glm::quat& q1, float u)
{
    glm::quat target = q1;
    float d = glm::dot(q0, q1);
    // q and -q are the same rotation, so flipping the sign picks the shorter way.
    if (d < 0.0f) {
        target = -target;
        d = -d;
    }
    constexpr float kNearlyEqual = 1.0f - 1.1920929e-7f;
    // Avoids dividing by a sine near zero, and acos of a value above 1.
    if (d > kNearlyEqual) {
        return q0 * (1.0f - u) + target * u;
    }
    const float theta = std::acos(d);
    return (q0 * std::sin((1.0f - u) * theta) + target * std::sin(u * theta)) / std::sin(theta);
}

} // namespace orvane
