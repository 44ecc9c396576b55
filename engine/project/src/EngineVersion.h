#pragma once

// The running engine's version text, given by the build.

#include <string_view>

namespace orvane::project {

inline constexpr std::string_view kEngineVersion = ORVANE_ENGINE_VERSION;

} // namespace orvane::project
