#pragma once

// Project modules: require(name) loads "Scripts/<name with dots as slashes>.lua" below
// the project folder once per host and keeps its value in the registry table
// "orvane.modules" (a nil result is kept as true). Names and class files must be
// project paths.

#include <string_view>

#include <lua.hpp>

namespace orvane {

inline constexpr const char* kLuaModulesKey = "orvane.modules";

// Not empty, no leading "/" or "\", no ":", and no ".." among the elements between
// separators ("/" or "\").
bool isLuaProjectPath(std::string_view name);

// Creates the empty module table and sets the global require.
void openLuaModules(lua_State* state);

// Replaces the module table by an empty one, so every module loads afresh.
void forgetLuaModules(lua_State* state);

} // namespace orvane
