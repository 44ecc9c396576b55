#pragma once

// The prelude's vectors made in C: a vector is a plain table with fields x, y and z
// whose metatable is the prelude's (no finalizer, so the sandbox's checks are not
// needed). Making them here spares the commonest calls a Lua frame and a call of
// setmetatable each.

#include <lua.hpp>

namespace orvane {

// makeVectorFunctions(meta, fromTable): the prelude's vector functions over `meta`,
// the vector metatable, returned as four functions:
// - new3(x, y, z): a vector of the three values as they are.
// - call(_, x, y, z): what vec3(x, y, z) gives: from a table its x/y/z or [1]/[2]/[3]
//   (missing ones 0), from one number that number thrice, else each value or 0. A
//   table with a metatable goes to `fromTable(t)`, so its __index runs as in Lua.
// - transformVector(e, which): the engine transform `which` of entity e as a vector,
//   vec3(0, 0, 0) when the engine has none; its argument errors are getTransform's.
// - transformMethod(kind, which, luaForm): a Behaviour method over self's transform
//   `which` in C: "get" (self:position()), "set" (self:setPosition(v)) or "add"
//   (self:moveBy(v)). It reads self.entity and v's x, y, z raw and calls the engine
//   directly; when one of them is not there raw or not a number (an integer entity),
//   it calls `luaForm` with its arguments instead, which indexes as Lua does.
int luaMakeVectorFunctions(lua_State* state);

} // namespace orvane
