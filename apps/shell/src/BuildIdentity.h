#pragma once

// Who this build says it is: in --version, the first log line and the device report.

#include <string_view>

namespace orvane::app {

inline constexpr std::string_view kProductName = ORVANE_PRODUCT_NAME;
inline constexpr std::string_view kProductVersion = ORVANE_PRODUCT_VERSION;
inline constexpr std::string_view kBuildType = "Release";

} // namespace orvane::app
