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

// Pushes the engine transform `which` of entity e as a vector, vec3(0, 0, 0) when the
// engine has none; returns 1, the count of results.
int pushTransformVector(lua_State* state, std::uint64_t e, int which)
{
    float out[3] = {};
    const script::EngineApi& api = lua_engine::api(state);
    if (api.getTransform(api.user, e, which, out) == 0) {
        pushVector(state, [state](int) { lua_pushinteger(state, 0); });
    } else {
        pushVector(state, [state, &out](int i) { lua_pushnumber(state, out[i]); });
    }
    return 1;
}

int luaTransformVector(lua_State* state)
{
    const std::uint64_t e = lua_engine::entity(state, 1);
    return pushTransformVector(state, e, lua_engine::integer(state, 2));
}

// The C forms of the Behaviour methods over the instance's own transform. Each reads
// `self.entity` and the vector argument's x, y and z raw when they are there, which is
// what indexing them gives in Lua too (__index runs only for missing keys), and hands
// anything else (a missing field, a string, a non-table) to the prelude's Lua form,
// so its errors, metamethods and yields stay exactly as they were.

// The upvalues of a transform method: the vector metatable and the keys (as every
// vector function), then which transform (0 position, 1 rotation, 2 scale), the
// key "entity" and the Lua form.
constexpr int kWhichUpvalue = 5;
constexpr int kEntityKeyUpvalue = 6;
constexpr int kLuaFormUpvalue = 7;

int luaLuaFormContinued(lua_State* state, int /*status*/, lua_KContext /*context*/)
{
    return lua_gettop(state);
}

// Calls the Lua form with the method's `arguments` and returns what it returns.
int callLuaForm(lua_State* state, int arguments)
{
    lua_settop(state, arguments);
    lua_pushvalue(state, lua_upvalueindex(kLuaFormUpvalue));
    lua_insert(state, 1);
    lua_callk(state, arguments, LUA_MULTRET, 0, luaLuaFormContinued);
    return lua_gettop(state);
}

// Pushes self's raw "entity" and reads it as an entity; false when self is not a
// table or holds no integer there. What it pushed stays until the method returns.
bool rawEntity(lua_State* state, std::uint64_t& entity)
{
    if (lua_type(state, 1) != LUA_TTABLE) {
        return false;
    }
    lua_pushvalue(state, lua_upvalueindex(kEntityKeyUpvalue));
    lua_rawget(state, 1);
    if (!lua_isinteger(state, -1)) {
        return false;
    }
    entity = static_cast<std::uint64_t>(lua_tointeger(state, -1));
    return true;
}

// Pushes the raw x, y and z of the table at `index` and reads them as numbers; false
// unless all three are numbers. What it pushed stays until the method returns.
bool rawComponents(lua_State* state, int index, lua_Number* out)
{
    if (lua_type(state, index) != LUA_TTABLE) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        lua_pushvalue(state, lua_upvalueindex(kFirstKeyUpvalue + i));
        if (lua_rawget(state, index) != LUA_TNUMBER) {
            return false;
        }
        out[i] = lua_tonumberx(state, -1, nullptr);
    }
    return true;
}

// The transform the method reads and writes.
int methodTransform(lua_State* state)
{
    return static_cast<int>(lua_tointeger(state, lua_upvalueindex(kWhichUpvalue)));
}

// self:position(), self:rotation(), self:scale().
int luaTransformOfSelf(lua_State* state)
{
    const int arguments = lua_gettop(state);
    std::uint64_t e = 0;
    if (!rawEntity(state, e)) {
        return callLuaForm(state, arguments);
    }
    return pushTransformVector(state, e, methodTransform(state));
}

// self:setPosition(v), self:setRotation(v), self:setScale(v).
int luaSetTransformOfSelf(lua_State* state)
{
    const int arguments = lua_gettop(state);
    std::uint64_t e = 0;
    lua_Number in[3];
    if (!rawEntity(state, e) || !rawComponents(state, 2, in)) {
        return callLuaForm(state, arguments);
    }
    const float values[3] = {lua_engine::toFloat(in[0]), lua_engine::toFloat(in[1]), lua_engine::toFloat(in[2])};
    const script::EngineApi& api = lua_engine::api(state);
    return lua_engine::pushBoolean(state, api.setTransform(api.user, e, methodTransform(state), values));
}

// self:moveBy(v), self:rotateBy(v): false, with v untouched, when the entity has no transform.
int luaAddToTransformOfSelf(lua_State* state)
{
    const int arguments = lua_gettop(state);
    std::uint64_t e = 0;
    if (!rawEntity(state, e)) {
        return callLuaForm(state, arguments);
    }
    const script::EngineApi& api = lua_engine::api(state);
    float current[3] = {};
    if (api.getTransform(api.user, e, methodTransform(state), current) == 0) {
        lua_pushboolean(state, 0);
        return 1;
    }
    lua_Number step[3];
    if (!rawComponents(state, 2, step)) {
        return callLuaForm(state, arguments);
    }
    float values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = lua_engine::toFloat(static_cast<lua_Number>(current[i]) + step[i]);
    }
    return lua_engine::pushBoolean(state, api.setTransform(api.user, e, methodTransform(state), values));
}

// transformMethod(kind, which, luaForm): the C form of a transform method; kind is
// "get", "set" or "add".
int luaMakeTransformMethod(lua_State* state)
{
    static constexpr const char* kKinds[] = {"get", "set", "add", nullptr};
    static constexpr lua_CFunction kBodies[] = {luaTransformOfSelf, luaSetTransformOfSelf, luaAddToTransformOfSelf};
    const int kind = luaL_checkoption(state, 1, nullptr, kKinds);
    const lua_Integer transform = luaL_checkinteger(state, 2);
    luaL_checktype(state, 3, LUA_TFUNCTION);
    for (int upvalue = 1; upvalue < kWhichUpvalue; ++upvalue) {
        lua_pushvalue(state, lua_upvalueindex(upvalue));
    }
    lua_pushinteger(state, transform);
    lua_pushliteral(state, "entity");
    lua_pushvalue(state, 3);
    lua_pushcclosure(state, kBodies[kind], kLuaFormUpvalue);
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
    pushVectorUpvalues(state);
    lua_pushcclosure(state, luaMakeTransformMethod, 4);
    return 4;
}

} // namespace orvane
