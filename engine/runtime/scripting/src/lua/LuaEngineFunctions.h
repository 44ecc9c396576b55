#pragma once

// The raw engine functions: one table of C functions over the engine callback
// table, handed to the prelude, which wraps them into the Behaviour methods and keeps
// the table out of scripts' reach. Each converts its Lua arguments with the standard
// checks (wrong types raise Lua's argument errors in the calling script), calls one
// slot and converts the result; engine-side failures come back as false, nil, no
// value or the fallback, never as errors.

#include <cfloat>
#include <cstdint>
#include <limits>

#include <lua.hpp>

#include <orvane/script/EngineApi.h>

#include "lua/LuaHostImpl.h"

namespace orvane {

// Pushes the table of engine functions, in the registration order of the API.
void pushLuaEngineFunctions(lua_State* state);

namespace lua_engine {

inline const script::EngineApi& api(lua_State* state)
{
    return *hostOf(state).api;
}

inline void* user(lua_State* state)
{
    return hostOf(state).api->user;
}

// An entity argument: kNoEntity when nil or absent, else the integer's 64 bits
// unchanged (so -1 is kNoEntity too).
inline std::uint64_t entity(lua_State* state, int index)
{
    return lua_isnoneornil(state, index) ? script::kNoEntity
                                         : static_cast<std::uint64_t>(luaL_checkinteger(state, index));
}

inline void pushEntity(lua_State* state, std::uint64_t entity)
{
    if (entity == script::kNoEntity) {
        lua_pushnil(state);
    } else {
        lua_pushinteger(state, static_cast<lua_Integer>(entity));
    }
}

// Numbers reach the engine as floats; values beyond a float's range become infinite.
inline float toFloat(lua_Number number)
{
    if (number > FLT_MAX) {
        return std::numeric_limits<float>::infinity();
    }
    if (number < -FLT_MAX) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(number);
}

inline float number(lua_State* state, int index)
{
    return toFloat(luaL_checknumber(state, index));
}

inline float number(lua_State* state, int index, lua_Number fallback)
{
    return toFloat(luaL_optnumber(state, index, fallback));
}

inline int integer(lua_State* state, int index)
{
    return static_cast<int>(luaL_checkinteger(state, index));
}

inline int integer(lua_State* state, int index, lua_Integer fallback)
{
    return static_cast<int>(luaL_optinteger(state, index, fallback));
}

inline int pushBoolean(lua_State* state, int value)
{
    lua_pushboolean(state, value != 0);
    return 1;
}

// Three floats from the arguments at first, first + 1, first + 2 (required, or with
// `fallback` when optional).
inline void vector(lua_State* state, int first, float* out)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = number(state, first + i);
    }
}

inline void optionalVector(lua_State* state, int first, float* out, lua_Number fallback)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = number(state, first + i, fallback);
    }
}

// Pushes `count` floats.
inline int pushNumbers(lua_State* state, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(state, values[i]);
    }
    return count;
}

// Each family file sets its functions into the table on the stack's top.
void addLuaEntityFunctions(lua_State* state);
void addLuaHudFunctions(lua_State* state);
void addLuaServiceFunctions(lua_State* state);
void addLuaWorldFunctions(lua_State* state);

} // namespace lua_engine

} // namespace orvane
