#pragma once

// The Lua host's private record, which the sandbox, the deadline, the module loader
// and the engine functions reach from any thread of the state through its extra
// space (hostOf).
//
// Lua reports errors with longjmp, which skips C++ destructors: a function that Lua
// calls, or that runs between lua_pcall and the point of an error, keeps no object
// with a destructor alive while it calls into Lua. The host's own work with the
// state therefore runs in "bodies" (plain C functions over a plain request record)
// under protectedRun, and nothing that can allocate in the state happens outside one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include <lua.hpp>

#include <orvane/core/ProjectFolder.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/LuaHost.h>

#include "lua/LuaBlockPool.h"

namespace orvane {

struct LuaHost::Impl {
    struct ClassEntry {
        int ref = LUA_NOREF; // the class table in the registry; LUA_NOREF when loading failed
        std::filesystem::file_time_type modified = std::filesystem::file_time_type::min();
    };

    Impl(const script::EngineApi* api, std::filesystem::path projectRoot);
    ~Impl();

    // Runs body(data) protected, with a fresh deadline and the message handler; on an
    // error `error` gets its text. The stack is left as it was.
    bool protectedRun(lua_CFunction body, void* data, std::string& error);
    // The same for any function: beginCall pushes the message handler, the caller then
    // the function and its `arguments`, and protectedCall calls it, discarding its
    // results, and leaves the stack as it was before beginCall.
    void beginCall();
    bool protectedCall(int arguments, std::string& error);
    // Starts a new deadline: the step's inside a step, else `budget` from now (and
    // lifts the previous call's expiry).
    void armDeadline();
    // Moves the running call's deadline; from any thread.
    void moveDeadline(std::chrono::steady_clock::time_point when);
    // Whether the current time is past the deadline.
    bool pastDeadline();

    int loadClass(const std::string& className, std::string& error);

    // The state's small blocks (luaCountedAllocate); the destructor closes the state
    // before the members go.
    LuaBlockPool blocks;
    lua_State* state = nullptr;
    bool ready = false;
    const script::EngineApi* api = nullptr;
    std::filesystem::path projectRoot;
    // The project's root as the disk names it, resolved at the first read of a class
    // file or module and kept for the rest of the run (readLuaFile).
    std::optional<fs::ProjectFolder> projectFolder;
    std::unordered_map<std::string, ClassEntry> classes;
    // The watchdog (LuaDeadline.cpp). Guarded by watchMutex: deadline, armed,
    // watchStop, watchingUntil and running.
    std::mutex watchMutex;
    std::condition_variable watchWake;
    std::thread watchdog;
    std::chrono::steady_clock::time_point deadline{};
    std::uint64_t armed = 0; // deadlines armed so far
    bool watchStop = false;
    std::chrono::steady_clock::time_point watchingUntil = std::chrono::steady_clock::time_point::max();
    lua_State* running = nullptr; // the thread running script code
    std::chrono::milliseconds budget = kDefaultBudget;
    // Inside a step: the deadline every call of the step shares.
    bool inStep = false;
    std::chrono::steady_clock::time_point stepDeadline{};
    // The step's deadline is armed (script's thread only); set by moveDeadline
    // (deadlineMoved). The next call of the step then has nothing to arm unless one of
    // them says otherwise.
    bool armedInStep = false;
    std::atomic<bool> deadlineMoved{false};
    // Set by the watchdog once the running call passed its deadline: from then on the
    // hook raises at every instruction of every thread until the next call arms a new
    // deadline. hooksSpread (script's thread only): the hook reached every thread.
    std::atomic<bool> expired{false};
    bool hooksSpread = false;
    std::size_t memoryUsed = 0;
    int hostRef = LUA_NOREF; // the prelude's result (class, new and the entries)
    // The prelude's entries for an instance's calls (host.start, host.update,
    // host.collision), and the string "_timers" that update's caller reads.
    int startRef = LUA_NOREF;
    int updateRef = LUA_NOREF;
    int collisionRef = LUA_NOREF;
    int timersKeyRef = LUA_NOREF;
};

inline LuaHost::Impl& hostOf(lua_State* state)
{
    return **static_cast<LuaHost::Impl**>(lua_getextraspace(state));
}

// The prelude's result table ("orvane.host") on top of the stack.
inline void pushHostTable(lua_State* state)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, hostOf(state).hostRef);
}

} // namespace orvane
