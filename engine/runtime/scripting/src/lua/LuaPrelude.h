#pragma once

// The prelude's Lua text (LuaPrelude.lua), embedded by the build.

#include <string_view>

namespace orvane {

extern const std::string_view kLuaPrelude;

} // namespace orvane
