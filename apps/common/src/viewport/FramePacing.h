#pragma once

// When a viewport's next frame should start. With vertical sync wanted and a present
// mode that waits for the display (FIFO), frames are queued at once and present
// paces them; with one that does not (mailbox), the viewport waits out the rest of
// the screen's refresh period itself. A surface that was just lost is retried once
// a period, not in a tight loop.

#include <cstdint>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

struct FramePacing {
    bool vsync = true;          // vertical sync wanted
    bool haveTarget = false;    // a swapchain exists to ask
    bool presentBlocks = false; // its present mode waits for the display
    bool surfaceLost = false;   // the last frame lost its surface
    double refreshRate = 0.0;   // the screen's, in Hz; 1 or less means unknown (60)
    std::int64_t elapsedNs = 0; // since the current frame began drawing
};

// Whole milliseconds to wait, 0 or more. Exported for the library's tests only.
ORVANE_APPCOMMON_API int frameDelayMs(const FramePacing& pacing);

} // namespace orvane::app
