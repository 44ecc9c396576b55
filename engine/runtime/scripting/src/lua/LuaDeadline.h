#pragma once

// The wall-clock deadline of calls into Lua. Code within its budget runs without any
// hook: a watchdog thread sleeps until the running call's deadline and, when it
// passes first, marks the call expired and installs a hook on the thread running
// script code, which raises "the script ran for too long (an endless loop?)" at its
// next instruction. Scripts can catch that error (pcall, xpcall, coroutine.resume, a
// load reader), so from then on the hook of every thread fires at each instruction
// and raises again, until the host arms the next call's deadline. C functions whose
// work runs long check the expiry themselves (checkLuaDeadline).

#include <lua.hpp>

#include "lua/LuaHostImpl.h"

namespace orvane {

// Starts the watchdog's thread of a host; stops and joins it (before the state closes).
void startLuaWatchdog(LuaHost::Impl& host);
void stopLuaWatchdog(LuaHost::Impl& host);

// Script code is about to run on `thread` (a resumed coroutine, or one whose
// to-be-closed variables close), so the watchdog hooks that one; returns the thread
// that ran before, for leaveLuaThread. Nothing between the two may raise.
lua_State* enterLuaThread(lua_State* thread);
void leaveLuaThread(lua_State* thread, lua_State* previous);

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
inline constexpr unsigned kDeadlineCheckUnits = 256;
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
