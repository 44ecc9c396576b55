#include "lua/LuaVectorFunctions.h"

#include <cstdint>

#include "lua/LuaEngineFunctions.h"

namespace orvane {

namespace {

// The upvalues of every vector function: the metatable, then the keys "x", "y", "z".
constexpr int kVectorMetaUpvalue = 1;
constexpr int kFirstKeyUpvalue = 2;
// vec3's call has the prelude's fromTable after them.
constexpr int kFromTableUpvalue = 5;

// Pushes a new vector whose components pushComponent(i) pushes (i = 0, 1, 2: x, y, z).
template <typename PushComponent>
void pushVector(lua_State* state, PushComponent pushComponent)
{
    // The size a constructor {x = .., y = .., z = ..} gives, so pairs() walks the same.
    lua_createtable(state, 0, 3);
    for (int i = 0; i < 3; ++i) {
        lua_pushvalue(state, lua_upvalueindex(kFirstKeyUpvalue + i));
        pushComponent(i);
        lua_rawset(state, -3);
    }
    lua_pushvalue(state, lua_upvalueindex(kVectorMetaUpvalue));
    lua_setmetatable(state, -2);
}

// Pushes a vector of the values at first, first + 1 and first + 2.
void pushVectorOf(lua_State* state, int first)
{
    pushVector(state, [state, first](int i) { lua_pushvalue(state, first + i); });
}

int luaNewVector(lua_State* state)
{
    lua_settop(state, 3);
    pushVectorOf(state, 1);
    return 1;
}

int luaFromTableContinued(lua_State* /*state*/, int /*status*/, lua_KContext /*context*/)
{
    return 1;
}

// vec3(x, y, z), called through vec3's __call (argument 1 is vec3 itself).
int luaVectorCall(lua_State* state)
{
    lua_settop(state, 4);
    if (lua_type(state, 2) == LUA_TTABLE) {
        // Indexing runs no Lua code on a table without a metatable or on a vector (the
        // vector methods have no x, y, z, 1, 2 or 3), so raw reads are the same.
        bool plain = lua_getmetatable(state, 2) == 0;
        if (!plain) {
            plain = lua_rawequal(state, -1, lua_upvalueindex(kVectorMetaUpvalue)) != 0;
            lua_pop(state, 1);
        }
        if (!plain) {
            lua_pushvalue(state, lua_upvalueindex(kFromTableUpvalue));
            lua_pushvalue(state, 2);
            // With a continuation, so an __index that yields may, as it may in Lua.
            lua_callk(state, 1, 1, 0, luaFromTableContinued);
            return 1;
        }
        for (int i = 0; i < 3; ++i) {
            lua_pushvalue(state, lua_upvalueindex(kFirstKeyUpvalue + i));
            lua_rawget(state, 2);
            if (lua_toboolean(state, -1) == 0) {
                lua_pop(state, 1);
                lua_rawgeti(state, 2, i + 1);
                if (lua_toboolean(state, -1) == 0) {
                    lua_pop(state, 1);
                    lua_pushinteger(state, 0);
                }
            }
        }
        pushVectorOf(state, 5);
        return 1;
    }
    if (lua_isnil(state, 3) && lua_isnil(state, 4) && lua_type(state, 2) == LUA_TNUMBER) {
        pushVector(state, [state](int) { lua_pushvalue(state, 2); });
        return 1;
    }
    pushVector(state, [state](int i) {
        if (lua_toboolean(state, 2 + i) != 0) {
            lua_pushvalue(state, 2 + i);
        } else {
            lua_pushinteger(state, 0);
        }
    });
    return 1;
}

int luaTransformVector(lua_State* state)
{
    const std::uint64_t e = lua_engine::entity(state, 1);
    const int which = lua_engine::integer(state, 2);
    float out[3] = {};
    if (lua_engine::api(state).getTransform(lua_engine::user(state), e, which, out) == 0) {
        pushVector(state, [state](int) { lua_pushinteger(state, 0); });
    } else {
        pushVector(state, [state, &out](int i) { lua_pushnumber(state, out[i]); });
    }
    return 1;
}

void pushVectorUpvalues(lua_State* state)
{
    lua_pushvalue(state, 1);
    lua_pushliteral(state, "x");
    lua_pushliteral(state, "y");
    lua_pushliteral(state, "z");
}

} // namespace

int luaMakeVectorFunctions(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checktype(state, 2, LUA_TFUNCTION);
    pushVectorUpvalues(state);
    lua_pushcclosure(state, luaNewVector, 4);
    pushVectorUpvalues(state);
    lua_pushvalue(state, 2);
    lua_pushcclosure(state, luaVectorCall, 5);
    pushVectorUpvalues(state);
    lua_pushcclosure(state, luaTransformVector, 4);
    return 3;
}

} // namespace orvane
