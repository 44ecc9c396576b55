#pragma once

namespace orvane::terrain {

// Exact at both ends (t = 0 gives a, t = 1 gives b), so samples at grid corners
// come back unchanged.
inline float lerp(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

} // namespace orvane::terrain
