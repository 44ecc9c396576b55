/*
 * Checks with a table how long frameDelayMs waits before the next frame: the rest of a refresh
 * period when nothing else paces the drawing, otherwise 0.
 */
#include <gtest/gtest.h>

#include "viewport/FramePacing.h"

namespace orvane::app {
namespace {

TEST(FramePacing, DelaysByPresentModeRefreshRateAndElapsedTime)
{
    // Elapsed times are in nanoseconds, delays in whole milliseconds.
    constexpr std::int64_t kMs = 1'000'000;
    struct Case {
        const char* name;
        FramePacing pacing;
        int delay;
    };
    // vsync, target, present blocks, surface lost, refresh rate, elapsed
    const Case cases[] = {
        {"FIFO paces itself", {true, true, true, false, 60.0, 1 * kMs}, 0},
        {"vsync off", {false, true, false, false, 60.0, 1 * kMs}, 0},
        {"no target yet", {true, false, false, false, 60.0, 1 * kMs}, 0},
        {"mailbox at 60 Hz", {true, true, false, false, 60.0, 4 * kMs}, 12},
        {"mailbox at 144 Hz", {true, true, false, false, 144.0, 2 * kMs}, 4},
        {"unknown rate 0 is 60 Hz", {true, true, false, false, 0.0, 0}, 16},
        {"rate 1 is 60 Hz too", {true, true, false, false, 1.0, 0}, 16},
        {"drawing took longer than a period", {true, true, false, false, 60.0, 40 * kMs}, 0},
        {"truncated, not rounded", {true, true, false, false, 60.0, 6'500'000}, 10},
        {"a lost surface waits a period even without vsync", {false, false, false, true, 0.0, 0}, 16},
    };
    // At 60 Hz a period is 16.67 ms; after 4 ms of drawing 12.67 remain, cut to 12. At 144 Hz,
    // 6.94 - 2 gives 4. After 40 ms the rest is negative and must become 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameDelayMs(c.pacing), c.delay);
    }
}

} // namespace
} // namespace orvane::app
