#pragma once

// Severity of a log message. Self-contained (no other engine header), so that
// libraries that must not link the core can still name the levels.

#include <cstdint>

namespace orvane {

enum class LogLevel : std::uint8_t {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warn = 3,
    Error = 4,
    Fatal = 5,
};

} // namespace orvane
