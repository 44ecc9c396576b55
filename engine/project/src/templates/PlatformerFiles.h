#pragma once

// The Platformer template's script files, embedded by the build from files/.

#include <string_view>

namespace orvane::templates {

// files/Game.cpp, byte for byte.
extern const std::string_view kPlatformerGameCpp;

} // namespace orvane::templates
