#pragma once

// Who this build says it is: in --version, the first log line, the device report and
// Qt's settings scope.

#include <string_view>

namespace orvane::app {

inline constexpr std::string_view kProductName = ORVANE_PRODUCT_NAME;
inline constexpr std::string_view kProductVersion = ORVANE_PRODUCT_VERSION;
inline constexpr std::string_view kBuildType = "Release";
// Qt's organisation and application name: the scope of every setting.
inline constexpr auto kQtIdentity = "Orvane";

} // namespace orvane::app
