#pragma once

// The current system time as whole seconds since 1970-01-01 00:00 UTC, truncated,
// as descriptors and the recent-projects list store it.

#include <chrono>
#include <cstdint>

namespace orvane::project {

inline std::int64_t unixSecondsNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

} // namespace orvane::project
