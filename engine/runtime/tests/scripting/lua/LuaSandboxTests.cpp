// Hostile scripts against the Lua host: each must fail with the host's error and
// leave the state usable, never crash, escape or hang.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/script/LuaHost.h>
#include <orvane/test/TempDir.h>

#include "scripting/lua/FakeEngine.h"
#include "scripting/lua/LuaProject.h"

namespace orvane::test {
namespace {

constexpr const char* kTooLong = "the script ran for too long (an endless loop?)";
// What a loop must be stopped at. Work that has to succeed gets kWorkBudget instead:
// a wall-clock budget as short as this one runs out on a loaded machine under the
// address sanitizer before small scripts are done.
constexpr std::chrono::milliseconds kDeadline{100};
constexpr std::chrono::milliseconds kWorkBudget = std::chrono::minutes(1);

struct SandboxedHost {
    SandboxedHost() { host.setBudget(kWorkBudget); }

    // Runs `code`; the error text, empty on success.
    std::string failure(const std::string& code)
    {
        std::string error;
        return host.run(code, error) ? std::string() : (error.empty() ? "(empty error)" : error);
    }

    // Runs `code` with `budget`, then gives work its budget back; the error text.
    std::string failureWithin(std::chrono::milliseconds budget, const std::string& code)
    {
        host.setBudget(budget);
        std::string error = failure(code);
        host.setBudget(kWorkBudget);
        return error;
    }

    TempDir folder;
    LuaProject project{folder.path()};
    FakeEngine engine;
    LuaHost host{&engine.api, folder.path()};
};

TEST(LuaSandbox, LeavesOutEverythingThatReachesTheProcess)
{
    SandboxedHost lua;
    ASSERT_TRUE(lua.host.ready());
    for (const char* name :
         {"io", "debug", "package", "dofile", "loadfile", "collectgarbage", "os.getenv", "os.execute", "os.exit",
          "os.remove", "os.rename", "os.tmpname", "os.setlocale", "string.dump"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lua.failure(std::string("assert(") + name + " == nil)"), "");
    }
    // What stays is usable.
    EXPECT_EQ(lua.failure("assert(os.time() > 0 and os.clock() >= 0 and math.sqrt(4) == 2 and utf8.char(72) == 'H')"),
              "");
    EXPECT_EQ(lua.failure("assert(('abc'):upper() == 'ABC')"), "");
}

TEST(LuaSandbox, RefusesFinalizersAndKeepsSharedMetatablesClosed)
{
    SandboxedHost lua;
    EXPECT_NE(lua.failure("setmetatable({}, {__gc = function() while true do end end})").find("__gc"),
              std::string::npos);
    EXPECT_NE(lua.failure("setmetatable({}, {__gc = false})").find("__gc"), std::string::npos);
    // Classes are script tables: a finalizer added to one fails at the next instance.
    EXPECT_NE(lua.failure("local C = Behaviour:extend(); C.__gc = print; setmetatable({}, C)").find("__gc"),
              std::string::npos);
    // A metatable without __gc at setmetatable time never finalizes, whatever is added later.
    EXPECT_EQ(lua.failure("local mt = {}; setmetatable({}, mt); mt.__gc = function() while true do end end"), "");
    EXPECT_EQ(lua.failure("assert(getmetatable('') == false and getmetatable(vec3(1)) == false)"), "");
    EXPECT_EQ(lua.failure("assert(getmetatable(vec3) == false)"), "");
    EXPECT_NE(lua.failure("setmetatable(vec3(1), {})").find("protected metatable"), std::string::npos);
    // Plain metatables still work.
    EXPECT_EQ(lua.failure("local t = setmetatable({}, {__index = function() return 7 end}); assert(t.x == 7)"), "");
}

TEST(LuaSandbox, RefusesCompiledChunksEverywhere)
{
    SandboxedHost lua;
    // A chunk is compiled when it starts with the signature byte; the rest does not matter.
    const std::string bytecode = "\x1bLuaT\x00\x19\x93\r\n\x1a\n\x04\x08\x08";
    const std::string quoted = "'\\27LuaT\\0\\25\\147\\r\\n\\26\\n\\4\\8\\8'";
    for (const char* mode : {"nil", "'b'", "'bt'", "'t'"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(lua.failure("local f, e = load(" + quoted + ", 'x', " + mode +
                              "); assert(f == nil and e:find('binary chunk'), e)"),
                  "");
    }
    EXPECT_EQ(lua.failure("assert(load('return 1 + 1')() == 2)"), "");
    EXPECT_NE(lua.failure(bytecode).find("binary chunk"), std::string::npos);

    lua.project.write("Compiled.lua", bytecode);
    std::string error;
    EXPECT_EQ(lua.host.create("Compiled.lua", 1, error), nullptr);
    EXPECT_NE(error.find("binary chunk"), std::string::npos) << error;

    lua.project.write("Scripts/compiled.lua", bytecode);
    EXPECT_NE(lua.failure("require('compiled')").find("binary chunk"), std::string::npos);
}

TEST(LuaSandbox, EndlessLoopsEndAtTheDeadlineHoweverTheyAreWrapped)
{
    struct Case {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"plain", "while true do end"},
        {"pcall", "while true do pcall(function() while true do end end) end"},
        {"nested pcall", "pcall(function() while true do pcall(function() while true do end end) end end)"},
        {"xpcall", "while true do xpcall(function() while true do end end, function(e) return e end) end"},
        {"xpcall handler that loops", "xpcall(function() while true do end end, function() while true do end end)"},
        {"error with a looping handler", "xpcall(error, function() while true do end end, 'x'); while true do end"},
        {"coroutine.resume", "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"coroutine with pcall inside",
         "local co = coroutine.create(function() while true do pcall(function() while true do end end) end end)\n"
         "while true do coroutine.resume(co) end"},
        {"coroutine.wrap", "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"coroutines made before the deadline",
         "local cos = {}\n"
         "for i = 1, 50 do cos[i] = coroutine.create(function() while true do pcall(coroutine.yield) end end) end\n"
         "while true do for i = 1, 50 do coroutine.resume(cos[i]) end end"},
        {"load reader", "while true do load(function() while true do end end) end"},
        {"error object with a looping __tostring",
         "error(setmetatable({}, {__tostring = function() while true do end end}))"},
        {"close handler", "do local x <close> = setmetatable({}, {__close = function() while true do end end}) end"},
        {"close handler of a dead coroutine",
         "local co = coroutine.create(function()\n"
         "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
         "  while true do end end)\n"
         "coroutine.resume(co); coroutine.close(co)"},
        {"close handler of a coroutine the deadline ended, closed by the next call",
         "victim = coroutine.create(function()\n"
         "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
         "  while true do end end)\n"
         "coroutine.resume(victim)"},
        {"close handler in coroutine.wrap",
         "coroutine.wrap(function()\n"
         "  local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
         "  while true do end end)()"},
    };
    SandboxedHost lua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const std::string error = lua.failureWithin(kDeadline, c.code);
        EXPECT_NE(error.find(kTooLong), std::string::npos) << error;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        // The next call starts afresh (and closing what the deadline ended cannot hang it).
        EXPECT_EQ(lua.failure("if victim then coroutine.close(victim) end\n"
                              "local n = 0; for i = 1, 100000 do n = n + i end"),
                  "");
    }
}

TEST(LuaSandbox, LibraryCallsThatRunLongInsideCEndAtTheDeadline)
{
    struct Case {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"lazy expansions", "local s = ('a'):rep(30) s:find(('.-'):rep(12) .. 'b')"},
        {"nested optionals", "local s = ('a'):rep(40) s:match(('a?'):rep(40) .. ('a'):rep(40))"},
        {"gsub", "local s = ('a'):rep(40) s:gsub(('a?'):rep(40) .. ('a'):rep(40), '')"},
        {"gmatch", "for _ in ('a'):rep(40):gmatch(('a?'):rep(40) .. ('a'):rep(40)) do end"},
        {"find in pcall", "while true do pcall(string.find, ('a'):rep(30), ('.-'):rep(12) .. 'b') end"},
        {"table.move", "table.move({}, 1, 1 << 62, 1)"},
        {"table.move into another table", "table.move({}, 1, 1 << 62, 2, {})"},
        // A C function as __index hands out empty texts without running an instruction.
        {"table.concat", "table.concat(setmetatable({}, {__index = table.concat}), '', 1, 1 << 62)"},
        {"table.sort of a large array", "table.sort(big)"},
        {"table.concat of a large array", "table.concat(big, ',')"},
    };
    SandboxedHost lua;
    ASSERT_EQ(lua.failure("big = {} for i = 1, 3000000 do big[i] = -i end"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const std::string error = lua.failureWithin(std::chrono::milliseconds(50), c.code);
        EXPECT_NE(error.find(kTooLong), std::string::npos) << error;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(lua.failure("assert(('abc'):find('b') == 2 and #table.concat({'x', 'y'}) == 2)"), "");
    }
    // Calls whose size the library bounds itself fail at once with their own errors.
    const Case refused[] = {
        {"resulting string too large", "string.rep('x', 1 << 62, 'y')"},
        {"not enough memory", "string.rep('xy', 1 << 28)"},
        {"invalid conversion", "string.format('%99999999d', 1)"},
        {"too many results to unpack", "table.unpack({}, 1, 1 << 40)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(lua.failure(c.code).find(c.name), std::string::npos) << lua.failure(c.code);
    }
}

TEST(LuaSandbox, AModuleLoopingAtRequireEndsAtTheDeadline)
{
    SandboxedHost lua;
    lua.project.write("Scripts/spin.lua", "while true do end");
    EXPECT_NE(lua.failureWithin(kDeadline, "pcall(require, 'spin'); while true do end").find(kTooLong),
              std::string::npos);
    EXPECT_NE(lua.failureWithin(kDeadline, "require('spin')").find(kTooLong), std::string::npos);
}

// Frees a reader stuck opening a FIFO (no writer ever comes) by opening its other
// end once `patience` has passed, so that a loader that waits fails the test instead
// of hanging it.
class FifoRescue {
public:
    FifoRescue(std::filesystem::path fifo, std::chrono::seconds patience)
        : fifo_(std::move(fifo)),
          thread_([this, patience] { watch(patience); })
    {
    }
    ~FifoRescue()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    bool rescued() const { return rescued_; }

private:
    void watch(std::chrono::seconds patience)
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return done_; })) {
            return;
        }
        rescued_ = true;
        while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; })) {
            if (const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                ::close(fd);
            }
        }
    }

    std::filesystem::path fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool rescued_ = false; // written before the owner's join reads it
    std::thread thread_;
};

// Modules and class files come with projects from other people: they are read as
// the windows read a project's files, so a FIFO, a link out of the project or a huge
// file fails the require with the file's name instead of freezing Play or reading
// what lies elsewhere; links within the project work as before.
TEST(LuaSandbox, ModulesAreReadOnlyAsFilesOfTheProject)
{
    SandboxedHost lua;
    const TempDir elsewhere;
    writeFileBytes(elsewhere / "secret.lua", "return 'ELSEWHERE'");
    lua.project.write("Scripts/real.lua", "return 'real'");
    lua.project.write("Shared/common.lua", "return 'common'");
    lua.project.write("Class.lua", "return Behaviour:extend()");
    const std::filesystem::path scripts = lua.folder / "Scripts";
    std::filesystem::create_symlink("real.lua", scripts / "alias.lua");
    std::filesystem::create_symlink("../Shared", scripts / "shared");
    std::filesystem::create_symlink(elsewhere / "secret.lua", scripts / "outside.lua");
    std::filesystem::create_symlink(elsewhere.path(), scripts / "away");
    std::filesystem::create_symlink(elsewhere / "secret.lua", lua.folder / "Outside.lua");
    lua.project.write("Scripts/huge.lua", "return '" + std::string(LuaHost::kMaxFileBytes, 'x') + "'");
    ASSERT_EQ(::mkfifo((scripts / "fifo.lua").c_str(), 0600), 0);

    struct Case {
        const char* module;
        std::string expected; // the value, or a part of the error
    };
    const Case cases[] = {
        {"real", "real"},
        {"alias", "real"},
        {"shared.common", "common"},
        {"fifo", "require: Scripts/fifo.lua cannot be read: "},
        {"outside", "require: Scripts/outside.lua cannot be read: '" + (scripts / "outside.lua").string() +
                        "' leads outside the project"},
        {"away.secret", "require: Scripts/away/secret.lua cannot be read: "},
        {"huge", "require: Scripts/huge.lua cannot be read: '" + (scripts / "huge.lua").string() + "' is too large"},
        {"missing", "require: Scripts/missing.lua not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const auto start = std::chrono::steady_clock::now();
        std::string outcome;
        {
            const FifoRescue rescue(scripts / "fifo.lua", std::chrono::seconds(5));
            outcome = lua.failure(std::string("error(require('") + c.module + "'), 0)");
            EXPECT_FALSE(rescue.rescued()) << "the require waited for a writer";
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_NE(outcome.find(c.expected), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find("ELSEWHERE"), std::string::npos) << outcome;
    }

    std::string error;
    EXPECT_NE(lua.host.create("Class.lua", 1, error), nullptr) << error;
    EXPECT_EQ(lua.host.create("Outside.lua", 1, error), nullptr);
    EXPECT_NE(error.find("Outside.lua cannot be read: "), std::string::npos) << error;
}

TEST(LuaSandbox, MemoryPastTheCapFailsAndTheStateStaysUsable)
{
    SandboxedHost lua;
    // The cap, not the clock, must stop each chunk: filling 256 MiB takes many
    // seconds under the address sanitizer on a busy machine.
    lua.host.setBudget(std::chrono::minutes(4));
    // 2 GiB less one byte: the string library refuses larger results itself.
    for (const char* code :
         {"local k = ('x'):rep(1024) local t = {} for i = 1, 1e6 do t[i] = k:rep(1024) end",
          "local s = string.rep('x', 2 ^ 31 - 1)", "local s = ('x'):rep(1 << 27) .. ('y'):rep(1 << 27)",
          "local t = {} for i = 1, 1e9 do t[i] = i end"}) {
        SCOPED_TRACE(code);
        const std::string error = lua.failure(code);
        EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
        EXPECT_EQ(lua.failure("local t = {} for i = 1, 1000 do t[i] = string.rep('x', 1000) end"), "");
    }
}

// The state's blocks keep their contents as they grow and shrink across sizes (the
// small ones come from a pool by size, the large ones from the C library).
TEST(LuaSandbox, ValuesKeepTheirContentsAsTheirBlocksGrowAndShrink)
{
    SandboxedHost lua;
    EXPECT_EQ(lua.failure("local parts, s = {}, ''\n"
                          "for i = 1, 600 do local c = string.char(65 + i % 26) s = s .. c parts[i] = c end\n"
                          "assert(s == table.concat(parts) and #s == 600)\n"
                          "local t = {}\n"
                          "for i = 1, 2000 do t[i] = i * 3 end\n"
                          "for round = 1, 3 do\n"
                          "  local h = {}\n"
                          "  for i = 1, 300 do h['k' .. i] = t[i] end\n"
                          "  for i = 300, 2, -1 do h['k' .. i] = nil end\n"
                          "  h.fresh = round\n"
                          "  assert(h.k1 == 3 and h.fresh == round and next(h, next(h, next(h))) == nil)\n"
                          "end\n"
                          "for i = 2000, 11, -1 do t[i] = nil end\n"
                          "t.key = 'x'\n"
                          "local sum = 0 for i = 1, #t do sum = sum + t[i] end\n"
                          "assert(#t == 10 and sum == 165 and t.key == 'x')"),
              "");
}

TEST(LuaSandbox, DeepRecursionAndBadErrorObjectsFailCleanly)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"local function f() return 1 + f() end f()", "stack overflow"},
        {"local t = setmetatable({}, {__index = function(t, k) return t[k] end}) local x = t.x", "stack overflow"},
        {"local t = setmetatable({}, {__tostring = function(t) return tostring(t) end}) tostring(t)", "stack overflow"},
        {"local function f() return pcall(f) end f() error('after')", "after"},
        {"string.rep('x', 100):find(string.rep('(', 40) .. 'x' .. string.rep(')', 40))", "too many captures"},
        {"error({})", "(error object is a table value)"},
        {"error()", "(error object is a nil value)"},
        {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom"},
        {"error(setmetatable({}, {__tostring = function() return {} end}))", "(error object is a table value)"},
        {"error(42)", "42"},
        {"local s = ('x'):rep(100) for i = 1, 200 do s = {s} end error(s)", "(error object is a table value)"},
    };
    SandboxedHost lua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string error = lua.failure(c.code);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    EXPECT_EQ(lua.failure("assert(true)"), "");
}

} // namespace
} // namespace orvane::test
