/*
 * Reads values out of timeline tracks at a given time: blended poses, stepped visibility, and the
 * keys passed between two times. The track is not modified, and its keys must be sorted by time,
 * as TimelineAsset::setKey leaves them.
 */
#include <orvane/scene/TimelineEvaluation.h>

#include <algorithm>
#include <cstddef>

#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/Quaternions.h>

namespace orvane {
namespace {

using TimelineKey = TimelineAsset::Key;

// Passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the tangents there.
glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

TimelinePose poseOf(const TimelineKey& key)
{
    return {key.position, key.rotation};
}

} // namespace

std::optional<TimelinePose> evaluateTransform(const TimelineAsset::Track& track, float time)
{
    const std::vector<TimelineKey>& keys = track.keys;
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
    // The early returns leave only times strictly between the first and last key, so the result is
    // neither begin nor end and both indices are valid.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const TimelineKey& key) { return t < key.time; });
    const auto i1 = static_cast<std::size_t>(next - keys.begin());
    const std::size_t i0 = i1 - 1;
    const TimelineKey& k0 = keys[i0];
    const TimelineKey& k1 = keys[i1];
    const float u = std::clamp((time - k0.time) / std::max(k1.time - k0.time, 0.000001f), 0.0f, 1.0f);

    TimelinePose pose;
    float blend = u;
    if (track.smooth) {
        // At either end of the track the missing neighbour is replaced by the segment's own key.
        const TimelineKey& before = i0 > 0 ? keys[i0 - 1] : k0;
        const TimelineKey& after = i1 + 1 < keys.size() ? keys[i1 + 1] : k1;
        pose.position = catmullRom(before.position, k0.position, k1.position, after.position, u);
        // Smoothstep eases the rotation in and out of each key: u = 0.25 becomes 0.15625.
        blend = u * u * (3.0f - 2.0f * u);
    } else {
        pose.position = k1.position * u + k0.position * (1.0f - u);
    }
    // Blending as quaternions takes the short way round: a turn about one axis from 350 to 10
    // degrees covers 20 degrees, not 340.
    pose.rotation =
        eulerDegreesFromQuat(slerpShortestArc(eulerDegreesToQuat(k0.rotation), eulerDegreesToQuat(k1.rotation), blend));
    return pose;
}

// The last key at or before the time holds until the next one. Before the first key the result is
// empty, which is different from false.
std::optional<bool> evaluateVisible(const TimelineAsset::Track& track, float time)
{
    std::optional<bool> visible;
    for (const TimelineKey& key : track.keys) {
        if (!(key.time <= time)) {
            break;
        }
        visible = key.visible;
    }
    return visible;
}

// The interval excludes from and includes to, so consecutive calls that share a boundary report a
// key there once. The pointers refer into track.keys and last only until that vector changes.
std::vector<const TimelineAsset::Key*> keysBetween(const TimelineAsset::Track& track, float from, float to)
{
    std::vector<const TimelineKey*> crossed;
    for (const TimelineKey& key : track.keys) {
        if (from < key.time && key.time <= to) {
            crossed.push_back(&key);
        }
    }
    return crossed;
}

} // namespace orvane
