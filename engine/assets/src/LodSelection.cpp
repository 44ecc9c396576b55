/*
 * Measures how large a sphere appears as a fraction of half the view height, then maps that
 * fraction to a detail level.
 */
#include <orvane/assets/LodSelection.h>

#include <algorithm>
#include <cmath>

namespace orvane {

float screenCoverage(float radius, float distance, float fovY)
{
    // A NaN would pass every comparison below and come out as NaN.
    if (!std::isfinite(radius) || !std::isfinite(distance) || !std::isfinite(fovY)) {
        return 0.0f;
    }
    if (radius >= distance) {
        return 1.0f;
    }
    const float halfHeight = std::tan(std::max(fovY, 0.001f) * 0.5f) * distance;
    return std::clamp(radius / halfHeight, 0.0f, 1.0f);
}

std::int32_t selectLod(float coverage, std::int32_t lodCount, float bias)
{
    if (lodCount < 1 || !(bias > 0.0f)) {
        return 0;
    }
    // At bias 1, coverage 0.1 lies below 0.25 and 0.125 but not 0.0625, giving level 2. The result
    // may equal lodCount.
    float threshold = 0.25f / bias;
    std::int32_t level = 0;
    while (level < lodCount && threshold > coverage) {
        ++level;
        threshold *= 0.5f;
    }
    return level;
}

} // namespace orvane
