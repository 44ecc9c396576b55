/*
 * Poses nodes from an animation at a given time. sampleAnimation skips channels that fail its
 * checks; for the others, interpolate finds the two surrounding keys and blends them by the step,
 * linear or cubic rule, and the result goes into the target node's pose. Components without a
 * usable channel keep what the caller put in poses, so it must be sized and filled beforehand.
 */
#include <orvane/assets/AnimationSampling.h>

#include <algorithm>
#include <cstddef>

#include <glm/vec4.hpp>

#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/Quaternions.h>

namespace orvane {
namespace {

using Channel = AnimationChannel;

glm::quat asQuat(const glm::vec4& v)
{
    // The constructor takes w first, while keys store x, y, z, w.
    return glm::quat(v.w, v.x, v.y, v.z);
}

glm::vec4 asVec4(const glm::quat& q)
{
    return glm::vec4(q.x, q.y, q.z, q.w);
}

bool keepsInvariants(const Channel& channel)
{
    const std::size_t keys = channel.times.size();
    const std::size_t perKey = channel.interpolation == Channel::Interpolation::CubicSpline ? 3 : 1;
    // Dividing avoids the overflow that keys * perKey could cause. Three cubic keys need nine
    // values: with eight, 8 / 3 = 2 and the channel is refused.
    return keys > 0 && channel.values.size() / perKey >= keys;
}

glm::vec4 hermite(const Channel& channel, std::size_t i0, std::size_t i1, float dt, float u)
{
    // Each key holds in-tangent, value, out-tangent. Tangents are per unit of time, hence the
    // scaling by dt.
    const glm::vec4& p0 = channel.values[3 * i0 + 1];
    const glm::vec4 m0 = channel.values[3 * i0 + 2] * dt;
    const glm::vec4& p1 = channel.values[3 * i1 + 1];
    const glm::vec4 m1 = channel.values[3 * i1] * dt;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h11 = u3 - u2;
    return h00 * p0 + h10 * m0 + h01 * p1 + h11 * m1;
}

glm::vec4 interpolate(const Channel& channel, float time)
{
    const std::vector<float>& times = channel.times;
    const std::size_t n = times.size();
    // A NaN time compares false everywhere, so the search ends past the last key.
    const auto k = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // Keys at 0, 1 and 3 with time 2 give k = 2, i0 = 1, i1 = 2 and u = 0.5. Before the first or
    // past the last key both indices coincide, so u is 0 and that key's value is held.
    const std::size_t i0 = k > 0 ? k - 1 : 0;
    const std::size_t i1 = std::min(n - 1, k);
    const float dt = times[i1] - times[i0];
    const float u = dt > 0.0f ? std::clamp((time - times[i0]) / dt, 0.0f, 1.0f) : 0.0f;

    switch (channel.interpolation) {
    case Channel::Interpolation::Step:
        return channel.values[i0];
    case Channel::Interpolation::CubicSpline:
        return hermite(channel, i0, i1, dt, u);
    case Channel::Interpolation::Linear:
        break;
    }
    const glm::vec4& v0 = channel.values[i0];
    const glm::vec4& v1 = channel.values[i1];
    if (channel.path == Channel::Path::Rotation) {
        return asVec4(slerpShortestArc(asQuat(v0), asQuat(v1), u));
    }
    return v0 * (1.0f - u) + v1 * u;
}

} // namespace

void sampleAnimation(const ImportedAnimation& animation, float time, std::vector<NodePose>& poses)
{
    for (const Channel& channel : animation.channels) {
        if (channel.node < 0 || static_cast<std::size_t>(channel.node) >= poses.size() || !keepsInvariants(channel)) {
            continue;
        }
        const glm::vec4 v = interpolate(channel, time);
        NodePose& pose = poses[static_cast<std::size_t>(channel.node)];
        switch (channel.path) {
        case Channel::Path::Translation:
            pose.translation = glm::vec3(v);
            break;
        case Channel::Path::Rotation:
            // Cubic blending does not preserve unit length.
            pose.rotation = normalizedOrIdentity(asQuat(v));
            break;
        case Channel::Path::Scale:
            pose.scale = glm::vec3(v);
            break;
        }
    }
}

} // namespace orvane
