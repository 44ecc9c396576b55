#include "lua/LuaDeadline.h"

#include <cstdlib>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

// The registry key (by address) of the weak table of threads that scripts made.
const char kLuaThreadTableKey = 0;

void luaDeadlineHook(lua_State* state, lua_Debug* /*unused*/);

// Every thread of the state gets the hook with `count`: the main thread, the running
// one and each thread a script made that still exists.
void setHookCountEverywhere(lua_State* mainThread, lua_State* running, int count)
{
    lua_sethook(mainThread, luaDeadlineHook, LUA_MASKCOUNT, count);
    if (running != mainThread) {
        lua_sethook(running, luaDeadlineHook, LUA_MASKCOUNT, count);
    }
    // Walking the table allocates nothing, so this is safe inside the hook.
    lua_rawgetp(running, LUA_REGISTRYINDEX, &kLuaThreadTableKey);
    if (!lua_istable(running, -1)) {
        lua_pop(running, 1);
        return;
    }
    lua_pushnil(running);
    while (lua_next(running, -2) != 0) {
        lua_pop(running, 1);
        if (lua_State* thread = lua_tothread(running, -1)) {
            lua_sethook(thread, luaDeadlineHook, LUA_MASKCOUNT, count);
        }
    }
    lua_pop(running, 1);
}

// Marks a script thread as raised into (its entry becomes false). The entry exists,
// so this allocates nothing.
void markRaisedInto(lua_State* thread)
{
    lua_rawgetp(thread, LUA_REGISTRYINDEX, &kLuaThreadTableKey);
    lua_pushthread(thread);
    if (lua_rawget(thread, -2) != LUA_TNIL) {
        lua_pushthread(thread);
        lua_pushboolean(thread, 0);
        lua_rawset(thread, -4);
    }
    lua_pop(thread, 2);
}

[[noreturn]] void raiseDeadline(lua_State* state)
{
    luaL_error(state, "the script ran for too long (an endless loop?)");
    // luaL_error does not return; this keeps the compiler sure of it.
    std::abort();
}

void luaDeadlineHook(lua_State* state, lua_Debug* /*unused*/)
{
    LuaHost::Impl& host = hostOf(state);
    if (!host.expired) {
        if (std::chrono::steady_clock::now() <= host.deadline) {
            return;
        }
        host.expired = true;
        setHookCountEverywhere(host.state, state, 1);
    }
    if (state != host.state) {
        markRaisedInto(state);
    }
    raiseDeadline(state);
}

} // namespace

void checkLuaDeadline(lua_State* state)
{
    LuaHost::Impl& host = hostOf(state);
    if (!host.expired) {
        if (std::chrono::steady_clock::now() <= host.deadline) {
            return;
        }
        host.expired = true;
        setHookCountEverywhere(host.state, state, 1);
    }
    raiseDeadline(state);
}

void installDeadlineHook(lua_State* state)
{
    lua_sethook(state, luaDeadlineHook, LUA_MASKCOUNT, kDeadlineCheckInstructions);
}

void createLuaThreadTable(lua_State* state)
{
    lua_newtable(state);
    lua_newtable(state);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kLuaThreadTableKey);
}

void rememberLuaThread(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kLuaThreadTableKey);
    lua_pushvalue(state, index);
    lua_pushboolean(state, 1);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

bool raisedIntoByDeadline(lua_State* state, int index)
{
    index = lua_absindex(state, index);
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kLuaThreadTableKey);
    lua_pushvalue(state, index);
    const bool raisedInto = lua_rawget(state, -2) == LUA_TBOOLEAN && lua_toboolean(state, -1) == 0;
    lua_pop(state, 2);
    return raisedInto;
}

void LuaHost::Impl::armDeadline()
{
    deadline = inStep ? stepDeadline : std::chrono::steady_clock::now() + budget;
    if (expired) {
        expired = false;
        setHookCountEverywhere(state, state, kDeadlineCheckInstructions);
    }
}

} // namespace orvane
