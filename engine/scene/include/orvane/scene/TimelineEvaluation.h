#pragma once

// Evaluating timeline tracks (TimelineAsset.h) at a time: the pose of a transform
// track, the visibility of a visible track and the keys crossed between two times.
// Pure functions over a track whose keys are sorted by time; thread-safe as long as
// nobody changes the track meanwhile.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/scene/Export.h>
#include <orvane/scene/TimelineAsset.h>

namespace orvane {

struct TimelinePose {
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f}; // Euler degrees (pitch, yaw, roll)
};

// No value without keys. Before the first key and after the last, that key's pose
// unchanged; between two keys the position is interpolated linearly or, for a smooth
// track, along a Catmull-Rom curve through the neighbouring keys, and the rotation by
// spherical interpolation (smoothstep-eased on smooth tracks). Interpolated rotations
// come back from a quaternion, so angles are folded (a yaw of 270 reads as -90).
ORVANE_SCENE_API std::optional<TimelinePose> evaluateTransform(const TimelineAsset::Track& track, float time);

// The flag of the last key at or before the time; no value before the first key.
ORVANE_SCENE_API std::optional<bool> evaluateVisible(const TimelineAsset::Track& track, float time);

// The keys with from < time <= to, in track order; none when to <= from. The
// pointers stay valid while the track's key list is unchanged.
ORVANE_SCENE_API std::vector<const TimelineAsset::Key*> keysBetween(const TimelineAsset::Track& track, float from,
                                                                    float to);

} // namespace orvane
