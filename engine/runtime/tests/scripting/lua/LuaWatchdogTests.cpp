// The deadline's watchdog thread: it hooks the script only once the deadline passed,
// whichever thread moved the deadline and whatever thread of the state runs script
// code. These run under ThreadSanitizer too.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <orvane/script/LuaHost.h>
#include <orvane/test/TempDir.h>

#include "scripting/lua/FakeEngine.h"

namespace orvane::test {
namespace {

constexpr const char* kOutOfTime = "the script ran for too long (an endless loop?)";

struct WatchedHost {
    std::string failure(const std::string& code)
    {
        std::string error;
        return host.run(code, error) ? std::string() : (error.empty() ? "(empty error)" : error);
    }

    TempDir folder;
    FakeEngine engine;
    LuaHost host{&engine.api, folder.path()};
};

TEST(LuaWatchdog, ADeadlineMovedFromAnotherThreadStopsATightLoop)
{
    WatchedHost lua;
    lua.host.setBudget(std::chrono::hours(1));
    std::atomic<bool> done{false};
    std::string error;
    std::thread script([&] {
        // No call inside the loop: only a hook can stop it.
        error = lua.failure("local n = 0 while true do n = n + 1 end");
        done = true;
    });
    // Until the loop has ended: a move that comes before the call arms its own
    // deadline is overwritten by it, the next one is not.
    const auto started = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        lua.host.setDeadline(std::chrono::steady_clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    script.join();
    EXPECT_NE(error.find(kOutOfTime), std::string::npos) << error;
    // The next call has its own deadline and runs unhooked to its end.
    lua.host.setBudget(std::chrono::seconds(30));
    EXPECT_EQ(lua.failure("local n = 0 for i = 1, 1000000 do n = n + i end assert(n == 500000500000)"), "");
}

// Inside a step every call shares the step's deadline, also after a move: the next
// call arms the step's deadline again, so a loop still ends at it.
TEST(LuaWatchdog, TheCallsOfAStepKeepTheStepsDeadlineWhereverItWasMoved)
{
    WatchedHost lua;
    lua.host.setBudget(std::chrono::milliseconds(200));
    lua.host.beginStep();
    EXPECT_EQ(lua.failure("local n = 0 for i = 1, 1000 do n = n + i end"), "");
    lua.host.setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(lua.failure("while true do end").find(kOutOfTime), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    lua.host.endStep();
}

TEST(LuaWatchdog, HooksTheCoroutineThatRunsWhenTheDeadlinePasses)
{
    WatchedHost lua;
    lua.host.setBudget(std::chrono::milliseconds(50));
    for (const char* code : {"coroutine.resume(coroutine.create(function() while true do end end))",
                             "coroutine.wrap(function() local co = coroutine.create(function() while true do end end)\n"
                             "  while true do coroutine.resume(co) end end)()",
                             "local co = coroutine.create(function()\n"
                             "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
                             "  coroutine.yield() end)\n"
                             "coroutine.resume(co) coroutine.close(co)"}) {
        SCOPED_TRACE(code);
        EXPECT_NE(lua.failure(code).find(kOutOfTime), std::string::npos);
        EXPECT_EQ(lua.failure("local n = 0 for i = 1, 1000 do n = n + i end"), "");
    }
}

} // namespace
} // namespace orvane::test
