#pragma once

// What the sandboxed state is made of: its counting allocator, its panic function
// and the reduced standard library with the wrappers that keep scripts inside.

#include <cstddef>

#include <lua.hpp>

namespace orvane {

// The state's allocator; `ud` is the host's Impl. Refuses to grow past
// LuaHost::kLuaMemoryLimit (Lua then raises "not enough memory").
void* luaCountedAllocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);

// Logs the error of an unprotected call at fatal level; Lua aborts afterwards.
int luaPanic(lua_State* state);

// Body (see LuaHostImpl.h): opens the libraries and installs the sandbox's globals,
// the module table and require.
int openLuaSandbox(lua_State* state);

} // namespace orvane
