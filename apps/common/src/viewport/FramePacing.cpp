/*
 * Turns the state of the last frame into a wait, which is zero unless the viewport paces itself or
 * retries a lost surface.
 */
#include "viewport/FramePacing.h"

#include <algorithm>

namespace orvane::app {
namespace {

constexpr double kFallbackRefreshRate = 60.0;

} // namespace

int frameDelayMs(const FramePacing& pacing)
{
    const bool selfPaced = pacing.vsync && pacing.haveTarget && !pacing.presentBlocks;
    if (!selfPaced && !pacing.surfaceLost) {
        return 0;
    }
    const double refresh = pacing.refreshRate > 1.0 ? pacing.refreshRate : kFallbackRefreshRate;
    // At 60 Hz with 10 ms elapsed, 16.67 - 10 leaves 6.67, cut to 6.
    const double delay = 1000.0 / refresh - static_cast<double>(pacing.elapsedNs) * 1e-6;
    return static_cast<int>(std::max(delay, 0.0));
}

} // namespace orvane::app
