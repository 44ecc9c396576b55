#include "lua/LuaSandbox.h"

#include <cstdlib>
#include <cstring>

#include <orvane/core/Log.h>

#include "lua/LuaBoundedLibrary.h"
#include "lua/LuaDeadline.h"
#include "lua/LuaHostImpl.h"
#include "lua/LuaModules.h"

namespace orvane {

namespace {

// Calls upvalue 1 (the library's own function) with every argument; returns all results.
int callOriginalContinued(lua_State* state, int /*status*/, lua_KContext /*context*/)
{
    return lua_gettop(state);
}

int callOriginal(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_callk(state, lua_gettop(state) - 1, LUA_MULTRET, 0, callOriginalContinued);
    return lua_gettop(state);
}

// load(chunk, chunkname, mode, env): text only, whatever mode the caller asks for;
// bytecode can be crafted to corrupt memory.
int sandboxLoad(lua_State* state)
{
    if (lua_gettop(state) < 3) {
        lua_settop(state, 3);
    }
    lua_pushliteral(state, "t");
    lua_replace(state, 3);
    return callOriginal(state);
}

// setmetatable(t, mt) as the base library's, but refusing finalizers: Lua runs __gc
// with hooks off, so a looping one would hang the state at a collection or at close,
// past any deadline. Its own code rather than a call of the original: every class
// and instance is made with it.
int sandboxSetmetatable(lua_State* state)
{
    const int type = lua_type(state, 2);
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_argexpected(state, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
    if (type == LUA_TTABLE) {
        lua_pushliteral(state, "__gc");
        if (lua_rawget(state, 2) != LUA_TNIL) {
            return luaL_error(state, "setmetatable: metatables with a __gc field are not allowed");
        }
        lua_pop(state, 1);
    }
    if (luaL_getmetafield(state, 1, "__metatable") != LUA_TNIL) {
        return luaL_error(state, "cannot change a protected metatable");
    }
    lua_settop(state, 2);
    lua_setmetatable(state, 1);
    return 1;
}

// The message handler of xpcall, around the script's own. A handler runs where the
// error was raised; for the deadline's error that is inside the hook, with hooks
// off, where a looping handler could never be stopped. Past the deadline the error
// therefore passes unchanged.
int sandboxXpcallHandler(lua_State* state)
{
    if (hostOf(state).expired) {
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

int sandboxXpcall(lua_State* state)
{
    luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_pushvalue(state, 2);
    lua_pushcclosure(state, sandboxXpcallHandler, 1);
    lua_replace(state, 2);
    return callOriginal(state);
}

// coroutine.create and coroutine.wrap: the new thread is remembered, so an expired
// deadline reaches it.
int sandboxCoroutineCreate(lua_State* state)
{
    callOriginal(state);
    rememberLuaThread(state, -1);
    return 1;
}

// Closes a thread's pending to-be-closed variables (their __close methods run on that
// thread, so the watchdog watches it meanwhile); the status of the closing.
int closeLuaThread(lua_State* thread)
{
    lua_State* previous = enterLuaThread(thread);
    const int status = lua_resetthread(thread);
    leaveLuaThread(thread, previous);
    return status;
}

// coroutine.resume(co, ...): the library's results, with the watchdog watching the
// coroutine while it runs.
int sandboxCoroutineResume(lua_State* state)
{
    lua_State* thread = lua_tothread(state, 1);
    luaL_argexpected(state, thread != nullptr, 1, "coroutine");
    const int arguments = lua_gettop(state) - 1;
    if (!lua_checkstack(thread, arguments)) {
        lua_pushboolean(state, 0);
        lua_pushliteral(state, "too many arguments to resume");
        return 2;
    }
    lua_xmove(state, thread, arguments);
    int results = 0;
    lua_State* previous = enterLuaThread(thread);
    const int status = lua_resume(thread, state, arguments, &results);
    leaveLuaThread(thread, previous);
    if (status != LUA_OK && status != LUA_YIELD) {
        lua_pushboolean(state, 0);
        lua_xmove(thread, state, 1);
        return 2;
    }
    if (!lua_checkstack(state, results + 1)) {
        lua_pop(thread, results);
        lua_pushboolean(state, 0);
        lua_pushliteral(state, "too many results to resume");
        return 2;
    }
    lua_pushboolean(state, 1);
    lua_xmove(thread, state, results);
    return results + 1;
}

// Whether coroutine.close accepts the thread: suspended or dead, not running or
// waiting on a coroutine it resumed.
bool closableLuaThread(lua_State* state, lua_State* thread)
{
    if (thread == state) {
        return false;
    }
    lua_Debug frame;
    return lua_status(thread) != LUA_OK || lua_getstack(thread, 0, &frame) == 0;
}

// coroutine.close(co), except for a thread that the deadline's error ended: its
// to-be-closed variables are left to the collector (see raisedIntoByDeadline).
int sandboxCoroutineClose(lua_State* state)
{
    lua_State* thread = lua_tothread(state, 1);
    if (thread == nullptr || !closableLuaThread(state, thread)) {
        return callOriginal(state); // its own error
    }
    if (lua_status(thread) > LUA_YIELD && raisedIntoByDeadline(state, 1)) {
        lua_pushboolean(state, 0);
        lua_pushliteral(state, "the script ran for too long (an endless loop?)");
        return 2;
    }
    if (closeLuaThread(thread) == LUA_OK) {
        lua_pushboolean(state, 1);
        return 1;
    }
    lua_pushboolean(state, 0);
    lua_xmove(thread, state, 1);
    return 2;
}

// The function coroutine.wrap returns: upvalue 1 its thread, 2 the sandbox's resume.
// Resumes like the library's; on an error it closes the thread (as coroutine.close
// above) and raises the error in the caller.
int sandboxWrappedCall(lua_State* state)
{
    lua_State* thread = lua_tothread(state, lua_upvalueindex(1));
    const int argumentCount = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_rotate(state, 1, 2);
    lua_call(state, argumentCount + 1, LUA_MULTRET);
    if (lua_toboolean(state, 1) != 0) {
        lua_remove(state, 1);
        return lua_gettop(state);
    }
    int status = lua_status(thread);
    if (status > LUA_YIELD && !raisedIntoByDeadline(state, lua_upvalueindex(1))) {
        status = closeLuaThread(thread);
        lua_xmove(thread, state, 1);
    }
    if (status != LUA_ERRMEM && lua_type(state, -1) == LUA_TSTRING) {
        luaL_where(state, 1);
        lua_insert(state, -2);
        lua_concat(state, 2);
    }
    return lua_error(state);
}

// coroutine.wrap(f): a remembered thread and sandboxWrappedCall over it; upvalues:
// the library's create and the sandbox's resume.
int sandboxCoroutineWrap(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    rememberLuaThread(state, -1);
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushcclosure(state, sandboxWrappedCall, 2);
    return 1;
}

// Replaces table[name] (table at -1) by `wrapper` with the original as its upvalue.
void wrapField(lua_State* state, const char* name, lua_CFunction wrapper)
{
    lua_getfield(state, -1, name);
    lua_pushcclosure(state, wrapper, 1);
    lua_setfield(state, -2, name);
}

void clearField(lua_State* state, const char* name)
{
    lua_pushnil(state);
    lua_setfield(state, -2, name);
}

// Whether a block of `size` bytes comes from the host's pool. Under the address
// sanitizer every block is the C library's, so that it keeps watching them all.
bool pooledLuaBlock(std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)size;
    return false;
#else
    return size <= LuaBlockPool::kLargestBlock;
#endif
}

void releaseLuaBlock(LuaHost::Impl& host, void* block, std::size_t held)
{
    if (block == nullptr) {
        return;
    }
    if (pooledLuaBlock(held)) {
        host.blocks.release(block, held);
    } else {
        std::free(block);
    }
}

// The block moved to `newSize` bytes (the pool's or the C library's by its size), its
// contents kept; null, with the block untouched, when there is no memory.
void* resizeLuaBlock(LuaHost::Impl& host, void* block, std::size_t held, std::size_t newSize)
{
    const bool wasPooled = block != nullptr && pooledLuaBlock(held);
    const bool pooled = pooledLuaBlock(newSize);
    if (!pooled && (block == nullptr || !wasPooled)) {
        return std::realloc(block, newSize);
    }
    if (wasPooled && pooled && LuaBlockPool::sameClass(held, newSize)) {
        return block;
    }
    void* moved = pooled ? host.blocks.allocate(newSize) : std::malloc(newSize);
    if (moved == nullptr || block == nullptr) {
        return moved;
    }
    std::memcpy(moved, block, held < newSize ? held : newSize);
    releaseLuaBlock(host, block, held);
    return moved;
}

} // namespace

void* luaCountedAllocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto& host = *static_cast<LuaHost::Impl*>(ud);
    // Without a block, oldSize tells the kind of object, not a size.
    const std::size_t held = block == nullptr ? 0 : oldSize;
    if (newSize == 0) {
        releaseLuaBlock(host, block, held);
        host.memoryUsed -= held;
        return nullptr;
    }
    if (newSize > held && newSize - held > LuaHost::kLuaMemoryLimit - host.memoryUsed) {
        return nullptr;
    }
    void* grown = resizeLuaBlock(host, block, held, newSize);
    if (grown == nullptr) {
        return nullptr;
    }
    host.memoryUsed = host.memoryUsed - held + newSize;
    return grown;
}

int luaPanic(lua_State* state)
{
    const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
    log::fatal("Script", "unprotected error in call to Lua API ({})",
               message != nullptr ? message : "error object is not a string");
    return 0;
}

int openLuaSandbox(lua_State* state)
{
    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8}, {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_OSLIBNAME, luaopen_os},
    };
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }

    lua_getglobal(state, LUA_OSLIBNAME);
    for (const char* name : {"execute", "exit", "getenv", "remove", "rename", "tmpname", "setlocale"}) {
        clearField(state, name);
    }
    lua_pop(state, 1);

    lua_getglobal(state, LUA_STRLIBNAME);
    clearField(state, "dump");
    lua_pop(state, 1);
    replaceLuaPatternFunctions(state);
    replaceLuaTableFunctions(state);

    lua_pushglobaltable(state);
    for (const char* name : {"dofile", "loadfile", "collectgarbage"}) {
        clearField(state, name);
    }
    wrapField(state, "load", sandboxLoad);
    lua_pushcfunction(state, sandboxSetmetatable);
    lua_setfield(state, -2, "setmetatable");
    wrapField(state, "xpcall", sandboxXpcall);
    lua_pop(state, 1);

    lua_getglobal(state, LUA_COLIBNAME);
    lua_pushcfunction(state, sandboxCoroutineResume);
    lua_setfield(state, -2, "resume");
    // wrap over the library's create and the sandbox's resume.
    lua_getfield(state, -1, "create");
    lua_getfield(state, -2, "resume");
    lua_pushcclosure(state, sandboxCoroutineWrap, 2);
    lua_setfield(state, -2, "wrap");
    wrapField(state, "create", sandboxCoroutineCreate);
    wrapField(state, "close", sandboxCoroutineClose);
    lua_pop(state, 1);

    // The metatable that all strings share is the prelude's too: scripts may use it
    // but not change it.
    lua_pushliteral(state, "");
    if (lua_getmetatable(state, -1) != 0) {
        lua_pushboolean(state, 0);
        lua_setfield(state, -2, "__metatable");
        lua_pop(state, 1);
    }
    lua_pop(state, 1);

    createLuaThreadTable(state);
    openLuaModules(state);
    return 0;
}

} // namespace orvane
