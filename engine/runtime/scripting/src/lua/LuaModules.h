#pragma once

// Project modules: require(name) loads "Scripts/<name with dots as slashes>.lua" below
// the project folder once per host and keeps its value in the registry table
// "orvane.modules" (a nil result is kept as true). Names and class files must be
// project paths, and both are read as the windows read a project's files: regular
// files only (a FIFO is refused without waiting for a writer), at most
// LuaHost::kMaxFileBytes, and through links only when they stay inside the project.

#include <filesystem>
#include <string>
#include <string_view>

#include <lua.hpp>

#include <orvane/core/Error.h>
#include <orvane/script/LuaHost.h>

namespace orvane {

inline constexpr const char* kLuaModulesKey = "orvane.modules";

// The text of the host's project's Lua file `name` (a project path), checked on the
// file reached against the project's root, which the host resolves at its first read
// and keeps. Errors name the file: "<name> not found" when nothing is there, else
// "<name> cannot be read: <reason>".
Result<std::string> readLuaFile(LuaHost::Impl& host, std::string_view name);

// Not empty, no leading "/" or "\", no ":", and no ".." among the elements between
// separators ("/" or "\").
bool isLuaProjectPath(std::string_view name);

// Creates the empty module table and sets the global require.
void openLuaModules(lua_State* state);

// Replaces the module table by an empty one, so every module loads afresh.
void forgetLuaModules(lua_State* state);

} // namespace orvane
