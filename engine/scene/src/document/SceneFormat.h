#pragma once

// The format marker and version that every scene document carries.

namespace orvane::document {

inline constexpr const char* kSceneFormat = "orvane.scene";
inline constexpr int kSceneVersion = 1;

} // namespace orvane::document
