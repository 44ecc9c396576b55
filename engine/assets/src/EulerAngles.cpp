/*
 * Converts between Euler angles in degrees (x pitch, y yaw, z roll) and rotations, where the
 * matrix is yaw * pitch * roll. The quaternion functions go through the matrix ones.
 */
#include <orvane/assets/EulerAngles.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <orvane/assets/Quaternions.h>
#include <orvane/core/MathUtils.h>

namespace orvane {

glm::mat3 eulerDegreesToMatrix(const glm::vec3& degrees)
{
    const glm::vec3 radians = degrees * kRadiansPerDegree;
    return glm::mat3(glm::eulerAngleYXZ(radians.y, radians.x, radians.z));
}

glm::quat eulerDegreesToQuat(const glm::vec3& degrees)
{
    return glm::quat_cast(eulerDegreesToMatrix(degrees));
}

glm::vec3 eulerDegreesFromMatrix(const glm::mat3& m)
{
    const float yaw = std::atan2(m[2][0], m[2][2]);
    // The root is never negative, so pitch stays within -90 to 90 degrees.
    const float pitch = std::atan2(-m[2][1], std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]));
    const float s = std::sin(yaw);
    const float c = std::cos(yaw);
    // Taking the yaw out first keeps roll defined at a pitch of 90 degrees, where m[0][1] and
    // m[1][1] both vanish.
    const float roll = std::atan2(s * m[1][2] - c * m[1][0], c * m[0][0] - s * m[0][2]);
    return glm::vec3(pitch, yaw, roll) * kDegreesPerRadian;
}

glm::vec3 eulerDegreesFromQuat(const glm::quat& rotation)
{
    return eulerDegreesFromMatrix(glm::mat3_cast(normalizedOrIdentity(rotation)));
}

} // namespace orvane
