#pragma once

// The wall-clock deadline of calls into Lua. A count hook checks the clock every
// kDeadlineCheckInstructions instructions and raises "the script ran for too long
// (an endless loop?)" once the running call is past its deadline. Scripts can catch
// that error (pcall, xpcall, coroutine.resume, a load reader), so once it is raised
// the hook of every thread fires at each instruction and raises again, until the
// host arms the next call's deadline.

#include <lua.hpp>

namespace orvane {

inline constexpr int kDeadlineCheckInstructions = 10000;

// The hook on the main thread; coroutines inherit it when they are made.
void installDeadlineHook(lua_State* state);

// Records a thread made by a script (weakly), so an expiry reaches it too. The
// thread is at `index`.
void rememberLuaThread(lua_State* state, int index);

// Creates the weak table of script threads; part of building the state.
void createLuaThreadTable(lua_State* state);

// Raises the deadline's error, and keeps raising it at every instruction of every
// thread, when the running call is past its deadline. For C functions whose work
// runs long without an instruction in between.
void checkLuaDeadline(lua_State* state);

// Counts units of work and checks the deadline every kDeadlineCheckUnits of them.
inline constexpr unsigned kDeadlineCheckUnits = 4096;
struct LuaWorkTicker {
    lua_State* state = nullptr;
    unsigned left = kDeadlineCheckUnits;

    void tick()
    {
        if (--left == 0) {
            left = kDeadlineCheckUnits;
            checkLuaDeadline(state);
        }
    }
};

// Whether the deadline's error was raised inside the thread at `index`. A thread that error ends
// is left with hooks off for good (the error leaves its hook half-run), so closing
// its to-be-closed variables could run a __close that no deadline stops.
bool raisedIntoByDeadline(lua_State* state, int index);

} // namespace orvane
