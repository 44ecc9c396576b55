#include "lua/LuaDeadline.h"

#include <cstdlib>
#include <ctime>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

using DeadlineClock = std::chrono::steady_clock;

// The registry key (by address) of the weak table of threads that scripts made.
const char kLuaThreadTableKey = 0;

void luaDeadlineHook(lua_State* state, lua_Debug* /*unused*/);

// Installs the deadline's hook at every instruction (or, with `hook` null, removes
// every hook) on each thread of the state: the main thread, the running one and each
// thread a script made that still exists. On the script's thread only.
void setHookEverywhere(lua_State* mainThread, lua_State* running, lua_Hook hook)
{
    const int mask = hook != nullptr ? LUA_MASKCOUNT : 0;
    lua_sethook(mainThread, hook, mask, 1);
    if (running != mainThread) {
        lua_sethook(running, hook, mask, 1);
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
            lua_sethook(thread, hook, mask, 1);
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

// The time a call starts, read cheaply: the monotonic clock as of its last tick (a
// full read costs more than a whole engine call), plus one tick, so a deadline taken
// from it is never earlier than from the exact time, and at most a tick later.
DeadlineClock::time_point coarseNow()
{
#if defined(CLOCK_MONOTONIC_COARSE)
    static const std::chrono::nanoseconds tick = [] {
        timespec resolution{};
        clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
        return std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec);
    }();
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
        return DeadlineClock::time_point(std::chrono::duration_cast<DeadlineClock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + tick));
    }
#endif
    return DeadlineClock::now();
}

[[noreturn]] void raiseDeadline(lua_State* state)
{
    luaL_error(state, "the script ran for too long (an endless loop?)");
    // luaL_error does not return; this keeps the compiler sure of it.
    std::abort();
}

// Installed by the watchdog once the deadline passed; from then on it raises at every
// instruction of every thread, until the next call lifts the expiry.
void luaDeadlineHook(lua_State* state, lua_Debug* /*unused*/)
{
    LuaHost::Impl& host = hostOf(state);
    if (!host.expired.load(std::memory_order_acquire)) {
        // Left over from an expiry that a new call lifted meanwhile.
        lua_sethook(state, nullptr, 0, 0);
        return;
    }
    if (!host.hooksSpread) {
        host.hooksSpread = true;
        setHookEverywhere(host.state, state, luaDeadlineHook);
    }
    if (state != host.state) {
        markRaisedInto(state);
    }
    raiseDeadline(state);
}

// The watchdog's thread: sleeps until the armed deadline; when it passes before a new
// one is armed, marks the call expired and hooks the thread that runs script code.
// lua_sethook may be called from another thread for exactly this.
void watchDeadlines(LuaHost::Impl& host)
{
    std::unique_lock lock(host.watchMutex);
    std::uint64_t fired = 0;
    while (!host.watchStop) {
        if (host.armed == fired) {
            host.watchingUntil = DeadlineClock::time_point::max();
            host.watchWake.wait(lock);
            continue;
        }
        const auto deadline = host.deadline;
        if (DeadlineClock::now() <= deadline) {
            host.watchingUntil = deadline;
            host.watchWake.wait_until(lock, deadline);
            continue;
        }
        fired = host.armed;
        host.expired.store(true, std::memory_order_release);
        lua_sethook(host.state, luaDeadlineHook, LUA_MASKCOUNT, 1);
        if (host.running != nullptr && host.running != host.state) {
            lua_sethook(host.running, luaDeadlineHook, LUA_MASKCOUNT, 1);
        }
    }
}

} // namespace

void startLuaWatchdog(LuaHost::Impl& host)
{
    host.watchdog = std::thread([&host] { watchDeadlines(host); });
}

void stopLuaWatchdog(LuaHost::Impl& host)
{
    if (!host.watchdog.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(host.watchMutex);
        host.watchStop = true;
    }
    host.watchWake.notify_one();
    host.watchdog.join();
}

lua_State* enterLuaThread(lua_State* thread)
{
    LuaHost::Impl& host = hostOf(thread);
    const std::lock_guard lock(host.watchMutex);
    lua_State* previous = host.running;
    host.running = thread;
    if (host.expired.load(std::memory_order_relaxed)) {
        lua_sethook(thread, luaDeadlineHook, LUA_MASKCOUNT, 1);
    }
    return previous;
}

void leaveLuaThread(lua_State* thread, lua_State* previous)
{
    LuaHost::Impl& host = hostOf(thread);
    const std::lock_guard lock(host.watchMutex);
    host.running = previous;
}

void checkLuaDeadline(lua_State* state)
{
    if (hostOf(state).expired.load(std::memory_order_relaxed)) {
        raiseDeadline(state);
    }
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
    // Every call of a step shares its deadline: once armed it stays, unless it expired,
    // was moved or a coroutine is the running thread.
    if (armedInStep && inStep && running == state && !expired.load(std::memory_order_acquire) &&
        !deadlineMoved.load(std::memory_order_acquire)) {
        return;
    }
    const auto now = inStep ? DeadlineClock::time_point{} : coarseNow();
    bool wake = false;
    {
        const std::lock_guard lock(watchMutex);
        deadline = inStep ? stepDeadline : now + budget;
        ++armed;
        running = state;
        armedInStep = inStep;
        deadlineMoved.store(false, std::memory_order_relaxed);
        if (expired.load(std::memory_order_relaxed)) {
            expired.store(false, std::memory_order_relaxed);
            hooksSpread = false;
            setHookEverywhere(state, state, nullptr);
        }
        wake = deadline < watchingUntil;
    }
    if (wake) {
        watchWake.notify_one();
    }
}

void LuaHost::Impl::moveDeadline(std::chrono::steady_clock::time_point when)
{
    bool wake = false;
    {
        const std::lock_guard lock(watchMutex);
        deadline = when;
        deadlineMoved.store(true, std::memory_order_release);
        wake = deadline < watchingUntil;
    }
    if (wake) {
        watchWake.notify_one();
    }
}

bool LuaHost::Impl::pastDeadline()
{
    const std::lock_guard lock(watchMutex);
    return DeadlineClock::now() > deadline;
}

} // namespace orvane
