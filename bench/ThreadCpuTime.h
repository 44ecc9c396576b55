#pragma once

// The CPU time the calling thread has used, in seconds. Comparisons whose two sides
// run on the one thread time with it, so that a side is not charged for the time
// the machine gave to other programs while it waited for a core.

#include <ctime>

namespace orvane::bench {

inline double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

} // namespace orvane::bench
