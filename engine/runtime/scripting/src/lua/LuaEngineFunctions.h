#pragma once

// The raw engine functions: one table of 52 C functions over the engine callback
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
    return lua_isnoneornil(state, index) ? script::kNoEntity : static_cast<std::uint64_t>(luaL_checkinteger(state, index));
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

// The functions, named after their Lua names; defined by family in LuaEntityFunctions.cpp,
// LuaWorldFunctions.cpp, LuaHudFunctions.cpp and LuaServiceFunctions.cpp.
int luaLog(lua_State* state);
int luaFind(lua_State* state);
int luaFindAll(lua_State* state);
int luaName(lua_State* state);
int luaGetTransform(lua_State* state);
int luaSetTransform(lua_State* state);
int luaKeyDown(lua_State* state);
int luaTime(lua_State* state);
int luaGetVelocity(lua_State* state);
int luaSetVelocity(lua_State* state);
int luaAddForce(lua_State* state);
int luaRaycast(lua_State* state);
int luaClone(lua_State* state);
int luaDestroy(lua_State* state);
int luaMouseDown(lua_State* state);
int luaMouseDelta(lua_State* state);
int luaMousePosition(lua_State* state);
int luaParameter(lua_State* state);
int luaSound(lua_State* state);
int luaSpawn(lua_State* state);
int luaAnimation(lua_State* state);
int luaAnimationBlend(lua_State* state);
int luaAnimParam(lua_State* state);
int luaAnimState(lua_State* state);
int luaCharacter(lua_State* state);
int luaDrawRect(lua_State* state);
int luaDrawText(lua_State* state);
int luaDrawTextAligned(lua_State* state);
int luaScreenSize(lua_State* state);
int luaLoadScene(lua_State* state);
int luaSetMaterial(lua_State* state);
int luaSetColor(lua_State* state);
int luaInputEdge(lua_State* state);
int luaUi(lua_State* state);
int luaUiStyle(lua_State* state);
int luaParticles(lua_State* state);
int luaDebugDraw(lua_State* state);
int luaFindPath(lua_State* state);
int luaNavigation(lua_State* state);
int luaInput(lua_State* state);
int luaSaveNumber(lua_State* state);
int luaLoadNumber(lua_State* state);
int luaSaveText(lua_State* state);
int luaLoadText(lua_State* state);
int luaSave(lua_State* state);
int luaVehicle(lua_State* state);
int luaVehicleSpeed(lua_State* state);
int luaRagdoll(lua_State* state);
int luaLocalize(lua_State* state);
int luaGameMenu(lua_State* state);
int luaTimeline(lua_State* state);
int luaNames(lua_State* state);

} // namespace lua_engine

} // namespace orvane
