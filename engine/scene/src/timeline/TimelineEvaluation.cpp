#include <orvane/scene/TimelineEvaluation.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/ext/quaternion_float.hpp>
#include <glm/ext/quaternion_geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

namespace orvane {
namespace {

using Key = TimelineAsset::Key;

glm::quat toQuaternion(const glm::vec3& degrees)
{
    const glm::vec3 radians = glm::radians(degrees);
    return glm::quat_cast(glm::mat3(glm::eulerAngleYXZ(radians.y, radians.x, radians.z)));
}

// Euler degrees (pitch, yaw, roll) of the rotation Ry * Rx * Rz that q describes.
glm::vec3 toEulerDegrees(const glm::quat& q)
{
    const glm::mat3 m = glm::mat3_cast(q);
    const float yaw = std::atan2(m[2][0], m[2][2]);
    const float pitch = std::atan2(-m[2][1], std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]));
    const float roll = std::atan2(std::sin(yaw) * m[1][2] - std::cos(yaw) * m[1][0],
                                  std::cos(yaw) * m[0][0] - std::sin(yaw) * m[0][2]);
    return glm::vec3(pitch, yaw, roll) * 57.29578f;
}

// Shortest-arc spherical interpolation; nearly equal rotations blend linearly.
glm::quat slerp(const glm::quat& q0, glm::quat q1, float s)
{
    float d = glm::dot(q0, q1);
    if (d < 0.0f) {
        q1 = -q1;
        d = -d;
    }
    glm::quat q;
    if (d > 1.0f - 1.1920929e-7f) {
        q = q1 * s + q0 * (1.0f - s);
    } else {
        const float theta = std::acos(d);
        q = (q1 * std::sin(s * theta) + q0 * std::sin((1.0f - s) * theta)) / std::sin(theta);
    }
    const float length = glm::length(q);
    return length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

TimelinePose poseOf(const Key& key)
{
    return {key.position, key.rotation};
}

} // namespace

std::optional<TimelinePose> evaluateTransform(const TimelineAsset::Track& track, float time)
{
    const std::vector<Key>& keys = track.keys;
    if (keys.empty()) {
        return std::nullopt;
    }
    // Written so that a time that is not a number lands on the first key.
    if (!(time > keys.front().time)) {
        return poseOf(keys.front());
    }
    if (!(time < keys.back().time)) {
        return poseOf(keys.back());
    }
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const Key& key) { return t < key.time; });
    const auto i1 = static_cast<std::size_t>(next - keys.begin());
    const std::size_t i0 = i1 - 1;
    const Key& k0 = keys[i0];
    const Key& k1 = keys[i1];
    const float u = std::clamp((time - k0.time) / std::max(k1.time - k0.time, 0.000001f), 0.0f, 1.0f);

    TimelinePose pose;
    float blend = u;
    if (track.smooth) {
        const Key& before = i0 > 0 ? keys[i0 - 1] : k0;
        const Key& after = i1 + 1 < keys.size() ? keys[i1 + 1] : k1;
        pose.position = catmullRom(before.position, k0.position, k1.position, after.position, u);
        blend = u * u * (3.0f - 2.0f * u);
    } else {
        pose.position = k1.position * u + k0.position * (1.0f - u);
    }
    pose.rotation = toEulerDegrees(slerp(toQuaternion(k0.rotation), toQuaternion(k1.rotation), blend));
    return pose;
}

std::optional<bool> evaluateVisible(const TimelineAsset::Track& track, float time)
{
    std::optional<bool> visible;
    for (const Key& key : track.keys) {
        if (!(key.time <= time)) {
            break;
        }
        visible = key.visible;
    }
    return visible;
}

std::vector<const TimelineAsset::Key*> keysBetween(const TimelineAsset::Track& track, float from, float to)
{
    std::vector<const Key*> crossed;
    for (const Key& key : track.keys) {
        if (from < key.time && key.time <= to) {
            crossed.push_back(&key);
        }
    }
    return crossed;
}

} // namespace orvane
