#pragma once

#include <string_view>

namespace orvane::app {

// The log category of every headless failure.
inline constexpr std::string_view kHeadlessCategory = "Headless";

} // namespace orvane::app
