#include "lua/LuaEngineFunctions.h"

namespace orvane {

namespace {

// The functions of all families, for the table's size.
constexpr int kLuaEngineFunctionCount = 52;

} // namespace

void pushLuaEngineFunctions(lua_State* state)
{
    lua_createtable(state, 0, kLuaEngineFunctionCount);
    lua_engine::addLuaEntityFunctions(state);
    lua_engine::addLuaWorldFunctions(state);
    lua_engine::addLuaHudFunctions(state);
    lua_engine::addLuaServiceFunctions(state);
}

} // namespace orvane
