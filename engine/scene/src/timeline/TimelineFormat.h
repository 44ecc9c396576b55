#pragma once

// Format marker and version of timeline files.

namespace orvane::timeline {

inline constexpr const char* kFormat = "orvane.timeline";
inline constexpr int kVersion = 1;
inline constexpr float kMinDuration = 0.01f;

} // namespace orvane::timeline
