#pragma once

// Sampling an imported animation (ImportedModel.h) at one time into local node
// poses. This is the one place where glTF keyframes are interpolated: step,
// linear (shortest-arc spherical for rotations) and cubic Hermite splines.
//
// The caller owns the pose list: sized like ImportedModel::nodes and filled with
// the nodes' rest transforms before the call. The sampler writes only the pose
// parts that channels target, keeps no state, does not wrap or loop time and
// allocates nothing. Channels whose node lies outside the list, or that break the
// importer's invariants (no key times, too few values), are skipped. Times before
// the first key give the first key, times after the last key (and NaN) the last.
//
// Thread-safe as long as every call has its own pose list; the animation is only read.

#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/Export.h>
#include <orvane/assets/Fwd.h>

namespace orvane {

// The local transform of one node.
struct NodePose {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // glm takes w first; stored x, y, z, w
    glm::vec3 scale{1.0f};
};

// Evaluates every channel at `time` (seconds on the animation's own time line)
// and writes the results into poses[channel.node]; a later channel for the same
// node and path overwrites an earlier one. Rotations are always written as unit
// quaternions (a zero result becomes the identity).
ORVANE_ASSETS_API void sampleAnimation(const ImportedAnimation& animation, float time, std::vector<NodePose>& poses);

} // namespace orvane
