// Engine functions over entities, their transforms and the scene.

#include <array>
#include <cstdint>

#include "lua/LuaEngineFunctions.h"

namespace orvane::lua_engine {

namespace {

// findAll's first call has room for this many; a larger answer asks again with room for all.
constexpr int kFindAllFirstCapacity = 64;

// In these functions the arguments are read before the engine is called. A wrong argument raises a
// Lua error that leaves the function at once, so the engine never gets a half-read call.
int luaLog(lua_State* state)
{
    const int level = integer(state, 1);
    const char* text = luaL_checkstring(state, 2);
    api(state).log(user(state), level, text);
    return 0;
}

int luaFind(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    pushEntity(state, api(state).find(user(state), name));
    return 1;
}

int luaFindAll(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    // A plain array of integers has no destructor to skip, so a Lua error raised further down may
    // jump out of this frame. A std::vector here would leak.
    std::array<std::uint64_t, kFindAllFirstCapacity> first{};
    int count = api(state).findAll(user(state), name, first.data(), kFindAllFirstCapacity);
    const std::uint64_t* found = first.data();
    if (count > kFindAllFirstCapacity) {
        // Lua memory: the GC frees it, also when a later push raises.
        auto* all = static_cast<std::uint64_t*>(
            lua_newuserdatauv(state, static_cast<std::size_t>(count) * sizeof(std::uint64_t), 0));
        const int again = api(state).findAll(user(state), name, all, count);
        // The smaller answer bounds the loop: after a first count of 100, a second answer of 90
        // leaves 90, and one of 120 stays at 100, the size of the block.
        count = again < count ? again : count;
        found = all;
    }
    // A negative count becomes an empty table, so the script can loop over the result without
    // testing for nil.
    count = count < 0 ? 0 : count;
    lua_createtable(state, count, 0);
    for (int i = 0; i < count; ++i) {
        pushEntity(state, found[i]);
        // Lua arrays start at 1, so found[0] goes to slot 1. The call pops the entity, which puts
        // the table back on top for the next round and for the return.
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

int luaName(lua_State* state)
{
    const char* name = api(state).name(user(state), entity(state, 1));
    // A null name reaches the script as nil. Otherwise lua_pushstring makes its own copy, so the
    // engine's text need not outlive this call.
    if (name == nullptr) {
        lua_pushnil(state);
    } else {
        lua_pushstring(state, name);
    }
    return 1;
}

int luaGetTransform(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int which = integer(state, 2);
    float out[3] = {};
    // On 0 the script gets a single nil, otherwise three separate numbers, so testing the first
    // result is enough.
    if (api(state).getTransform(user(state), e, which, out) == 0) {
        lua_pushnil(state);
        return 1;
    }
    return pushNumbers(state, out, 3);
}

int luaSetTransform(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int which = integer(state, 2);
    float in[3];
    vector(state, 3, in);
    return pushBoolean(state, api(state).setTransform(user(state), e, which, in));
}

int luaTime(lua_State* state)
{
    lua_pushnumber(state, api(state).time(user(state)));
    return 1;
}

int luaClone(lua_State* state)
{
    pushEntity(state, api(state).clone(user(state), entity(state, 1)));
    return 1;
}

int luaDestroy(lua_State* state)
{
    api(state).destroy(user(state), entity(state, 1));
    return 0;
}

int luaParameter(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const char* key = luaL_checkstring(state, 2);
    // A missing or nil third argument means 0.0; a value that cannot be read as a number raises an
    // error.
    const lua_Number fallback = luaL_optnumber(state, 3, 0.0);
    lua_pushnumber(state, api(state).parameter(user(state), e, key, fallback));
    return 1;
}

int luaSpawn(lua_State* state)
{
    const char* prefab = luaL_checkstring(state, 1);
    float position[3];
    optionalVector(state, 2, position, 0.0);
    pushEntity(state, api(state).spawn(user(state), prefab, position));
    return 1;
}

int luaLoadScene(lua_State* state)
{
    return pushBoolean(state, api(state).loadScene(user(state), luaL_checkstring(state, 1)));
}

int luaSetMaterial(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const char* path = luaL_optstring(state, 2, "");
    return pushBoolean(state, api(state).setMaterial(user(state), e, path));
}

int luaSetColor(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    float rgb[3];
    vector(state, 2, rgb);
    return pushBoolean(state, api(state).setColor(user(state), e, rgb));
}

} // namespace

void addLuaEntityFunctions(lua_State* state)
{
    static constexpr luaL_Reg kFunctions[] = {
        {"log", luaLog},
        {"find", luaFind},
        {"findAll", luaFindAll},
        {"name", luaName},
        {"getTransform", luaGetTransform},
        {"setTransform", luaSetTransform},
        {"time", luaTime},
        {"clone", luaClone},
        {"destroy", luaDestroy},
        {"parameter", luaParameter},
        {"spawn", luaSpawn},
        {"loadScene", luaLoadScene},
        {"setMaterial", luaSetMaterial},
        {"setColor", luaSetColor},
        {nullptr, nullptr},
    };
    // Fills the table the caller left on top of the stack and leaves it there.
    luaL_setfuncs(state, kFunctions, 0);
}

} // namespace orvane::lua_engine
