// Behaviour classes, project modules and reloading through the Lua host, over a fake
// engine table and class files written by the test.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/LuaHost.h>
#include <orvane/test/TempDir.h>

#include "scripting/lua/FakeEngine.h"
#include "scripting/lua/LuaProject.h"

namespace orvane::test {
namespace {

// Drives Lua behaviour classes through the host and judges them by what reaches a fake engine: the
// position of one entity, the count of engine calls and the error texts. A test writes class files
// into a temporary project folder, asks the host for an instance by path, then calls start, update
// and collision as a game would. Load failures come back through create's error argument, while
// failures in a running script stay readable on the instance. Chunks run directly on the host
// share its globals, which the module tests use to count loads. Reloading hinges on changedFiles,
// which both reports edited classes and drops what was loaded before.
constexpr float kStep = 1.0f / 60.0f;
constexpr std::uint64_t kEntity = 7;

struct LuaFixture {
    LuaFixture() { engine.positions[kEntity] = {0.0f, 0.0f, 0.0f}; }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed load is
    // therefore recorded with the host's message, and the caller still receives the null pointer.
    std::unique_ptr<LuaInstance> create(const std::string& className)
    {
        std::string error;
        auto instance = host.create(className, kEntity, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    std::string createError(const std::string& className)
    {
        std::string error;
        EXPECT_EQ(host.create(className, kEntity, error), nullptr);
        return error;
    }

    // Empty text means the chunk ran to its end, so tests compare with "" for success and search
    // the text for a failure.
    std::string runError(const std::string& code)
    {
        std::string error;
        return host.run(code, error) ? std::string() : error;
    }

    std::array<float, 3> position() { return engine.positions[kEntity]; }

    // Declaration order matters: project and host take the folder's path, and the host takes a
    // pointer into the engine. Members are destroyed in reverse, so the host goes before the
    // engine table and the folder it was given.
    TempDir folder;
    LuaProject project{folder.path()};
    FakeEngine engine;
    LuaHost host{&engine.api, folder.path()};
};

// The step is set in start, so an update without start hands moveBy a nil. It ignores dt and moves
// by a fixed amount per call, which keeps expected positions independent of kStep.
constexpr const char* kMover = R"(
local Mover = Behaviour:extend()
function Mover:start() self.step = vec3(1, 0, 0.5) end
function Mover:update(dt) self:moveBy(self.step) end
return Mover
)";

TEST(LuaHost, AClassMovesItsEntityEachUpdateAndIgnoresContactsItDoesNotHandle)
{
    LuaFixture lua;
    lua.project.write("Scripts/Mover.lua", kMover);
    auto instance = lua.create("Scripts/Mover.lua");
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->start()) << instance->error();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(instance->update(kStep)) << instance->error();
    }
    // Three steps of (1, 0, 0.5) from the origin. These values are exact in binary floating point,
    // so comparing with == holds.
    EXPECT_EQ(lua.position(), (std::array<float, 3>{3.0f, 0.0f, 1.5f}));
    // Mover defines no onCollision, and the call must still count as a success.
    EXPECT_TRUE(instance->collision(8)) << instance->error();
    // Instances share the class, not their state: this one never started, has no step.
    auto second = lua.create("Scripts/Mover.lua");
    EXPECT_FALSE(second->update(kStep));
    EXPECT_NE(second->error().find("attempt to index a nil value"), std::string::npos) << second->error();
}

TEST(LuaHost, HandsCollisionsAndTimersToTheInstance)
{
    LuaFixture lua;
    lua.project.write("Timers.lua", R"(
local T = Behaviour:extend()
function T:start()
    self.ticks, self.once = 0, 0
    self:every(0, function(s) s.ticks = s.ticks + 1 end)
    self:after(0.05, function(s) s.once = s.once + 1 end)
    local cancelled = self:every(0, function(s) s.ticks = s.ticks + 100 end)
    self:cancelTimer(cancelled)
end
function T:update() self:setPosition(vec3(self.ticks, self.once, 0)) end
function T:onCollision(other) self:setPosition(vec3(other or -5, 0, 0)) end
return T
)");
    auto instance = lua.create("Timers.lua");
    ASSERT_TRUE(instance->start()) << instance->error();
    // Six steps make 0.1 s, enough for the 0.05 s timer to fire, and it must do so once.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(instance->update(kStep)) << instance->error();
    }
    // The sixth update can only read 6 ticks if timers fire before the script's own update; fired
    // afterwards, they would leave it at 5. The cancelled timer would have added 100 for a single
    // firing.
    EXPECT_EQ(lua.position(), (std::array<float, 3>{6.0f, 1.0f, 0.0f}));

    ASSERT_TRUE(instance->collision(42));
    EXPECT_EQ(lua.position()[0], 42.0f);
    // The script must see nil here, so that "other or -5" picks -5. A number would be kept, as
    // even 0 is true in Lua.
    ASSERT_TRUE(instance->collision(script::kNoEntity));
    EXPECT_EQ(lua.position()[0], -5.0f);
}

// The host finds an instance's methods at each call, however the script changed them
// since: on the instance, on the class, through an __index function, or as a value
// that is no function (skipped, as a missing method is).
TEST(LuaHost, FindsTheMethodsAnInstanceHasAtEachCall)
{
    LuaFixture lua;
    lua.project.write("Changing.lua", R"(
local C = Behaviour:extend()
local function moveTo(x) return function(self) self:setPosition(vec3(x, 0, 0)) end end
function C:start() self.calls = 0 end
function C:update()
    self.calls = self.calls + 1
    local n = self.calls
    if n == 1 then self:setPosition(vec3(1, 0, 0)); self.update = moveTo(2)
    end
end
function C:onCollision(other)
    if other == 1 then C.update = moveTo(3); self.update = nil
    elseif other == 2 then C.update = 5
    elseif other == 3 then C.update = setmetatable({}, {__call = moveTo(9)})
    elseif other == 4 then
        C.update = nil
        setmetatable(C, {__index = function(_, key) if key == "update" then return moveTo(4) end return Behaviour[key] end})
    elseif other == 5 then self._tick = function(s) s:setPosition(vec3(5, 0, 0)) end; C.update = moveTo(6)
    end
end
return C
)");
    lua.project.write("Plain.lua",
                      "local P = Behaviour:extend()\nfunction P:update() self:setPosition(vec3(-1, 0, 0)) end\n"
                      "return P");
    auto changing = lua.create("Changing.lua");
    auto plain = lua.create("Plain.lua");
    ASSERT_TRUE(changing->start()) << changing->error();
    struct Step {
        std::uint64_t collision; // none: 0
        float x;                 // after the update
    };
    // The first update moves to 1 and puts moveTo(2) on the instance, which the second one finds.
    // Collision 1 removes that again and changes the class. Collisions 2 and 3 leave a number and
    // a callable table, both skipped, so x stays at 3. Collision 4 answers through __index.
    // Collision 5 adds a _tick field that must not take the place of update: x ends at 6, not 5.
    const Step steps[] = {{0, 1.0f}, {0, 2.0f}, {1, 3.0f}, {2, 3.0f}, {3, 3.0f}, {4, 4.0f}, {5, 6.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.collision);
        if (step.collision != 0) {
            ASSERT_TRUE(changing->collision(step.collision)) << changing->error();
        }
        // Another class's update between the calls.
        ASSERT_TRUE(plain->update(kStep)) << plain->error();
        // Plain has just moved the same entity to -1. Setting x to 3 gives a skipped update a
        // known value to leave behind.
        lua.engine.positions[kEntity] = {3.0f, 0.0f, 0.0f};
        ASSERT_TRUE(changing->update(kStep)) << changing->error();
        EXPECT_EQ(lua.position()[0], step.x);
    }
}

TEST(LuaHost, ReportsEachKindOfBrokenClass)
{
    LuaFixture lua;
    struct Case {
        const char* file;
        const char* text; // nullptr: no file
        const char* expected;
    };
    const Case cases[] = {
        {"../Outside.lua", nullptr, "'../Outside.lua' must be a path inside the project"},
        {"Scripts/../../Outside.lua", nullptr, "must be a path inside the project"},
        {"/etc/Absolute.lua", nullptr, "'/etc/Absolute.lua' must be a path inside the project"},
        {"C:Drive.lua", nullptr, "must be a path inside the project"},
        {"Missing.lua", nullptr, "Missing.lua not found"},
        {"Number.lua", "return 42",
         "Number.lua must return a behaviour table (local B = Behaviour:extend() ... return B)"},
        {"Syntax.lua", "local B = Behaviour:extend(\nreturn B", "Syntax.lua:2:"},
        {"Raises.lua", "error('broken at load')", "Raises.lua:1: broken at load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.text != nullptr) {
            lua.project.write(c.file, c.text);
        }
        const std::string error = lua.createError(c.file);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // A failed class is not read again until it changes.
    std::filesystem::remove(lua.folder.path() / "Number.lua");
    // With the file gone, another read would end in "not found", as for Missing.lua. The different
    // text shows that the host answered from the failure it remembered.
    EXPECT_EQ(lua.createError("Number.lua"), "Number.lua failed to load (fix it and save)");
}

TEST(LuaHost, WithoutAnEngineTableNothingRuns)
{
    TempDir folder;
    LuaHost host(nullptr, folder.path());
    EXPECT_FALSE(host.ready());
    std::string error;
    // Any.lua is never written, so the error must come from the missing engine table and not from
    // a file lookup.
    EXPECT_EQ(host.create("Any.lua", kEntity, error), nullptr);
    EXPECT_EQ(error, "Lua is not available");
    EXPECT_FALSE(host.run("return", error));
    EXPECT_EQ(error, "Lua is not available");
}

TEST(LuaHost, FailuresInsideCallsBecomeTheInstanceError)
{
    LuaFixture lua;
    lua.project.write("Typo.lua", R"(
local B = Behaviour:extend()
function B:update() local down = self:keyDown("Spcae") end
function B:onCollision() self:after(0, function() error("from a timer") end) end
function B:start() error("cannot start") end
return B
)");
    auto instance = lua.create("Typo.lua");
    EXPECT_FALSE(instance->start());
    EXPECT_NE(instance->error().find("cannot start"), std::string::npos);
    EXPECT_NE(instance->error().find("stack traceback"), std::string::npos);

    // A failed start does not retire the instance: later calls still run and replace its error.
    EXPECT_FALSE(instance->update(kStep));
    // Raised where the script called the method.
    EXPECT_NE(instance->error().find("Typo.lua:3: unknown key 'Spcae'"), std::string::npos) << instance->error();
    // The key name is refused before the engine is asked.
    EXPECT_EQ(lua.engine.count("keyDown"), 0u);

    // The collision itself succeeds, since it just sets a timer. The timer's error surfaces in the
    // next update, ahead of the typo that update would raise.
    ASSERT_TRUE(instance->collision(1));
    EXPECT_FALSE(instance->update(kStep));
    EXPECT_NE(instance->error().find("from a timer"), std::string::npos) << instance->error();
}

TEST(LuaHost, RequireLoadsProjectModulesOnce)
{
    LuaFixture lua;
    // The global loads counts how often the file really runs, and comparing m with n checks that
    // both requires return the same table. Dots in a module name become folders below Scripts.
    lua.project.write("Scripts/util/math.lua",
                      "loads = (loads or 0) + 1\nreturn { twice = function(x) return 2 * x end }");
    // A module that returns nothing yields true from require.
    lua.project.write("Scripts/quiet.lua", "local unused = 1");
    EXPECT_EQ(lua.runError("local m = require('util.math'); local n = require('util.math')\n"
                           "assert(m == n and loads == 1 and m.twice(2) == 4)"),
              "");
    EXPECT_EQ(lua.runError("assert(require('quiet') == true)"), "");

    // Backslashes are escaped twice, for C++ and then for Lua: four here reach require as one.
    for (const char* name : {"..", "../x", "a:b", "/etc/passwd", "\\\\x", "a/../../x", "a\\\\..\\\\x", ""}) {
        SCOPED_TRACE(name);
        EXPECT_NE(
            lua.runError(std::string("require('") + name + "')").find(std::string("require: invalid module name '")),
            std::string::npos);
    }
    EXPECT_NE(lua.runError("require('nope.deeper')").find("require: Scripts/nope/deeper.lua not found"),
              std::string::npos);
    EXPECT_NE(lua.runError("require({})").find("bad argument #1 to 'require'"), std::string::npos);
}

TEST(LuaHost, ChangedClassFilesAreForgottenWithTheModules)
{
    LuaFixture lua;
    // Returns its own load count, so the value tells whether require ran the file again: 1 while
    // it is remembered, 2 after it was forgotten.
    lua.project.write("Scripts/util/counter.lua", "loads = (loads or 0) + 1\nreturn loads");
    lua.project.write("Scripts/Mover.lua", kMover);
    lua.project.write("Broken.lua", "return nil");
    auto instance = lua.create("Scripts/Mover.lua");
    lua.createError("Broken.lua");
    EXPECT_EQ(lua.runError("assert(require('util.counter') == 1)"), "");
    EXPECT_TRUE(lua.host.changedFiles().empty());

    // A module alone changes nothing.
    lua.project.touch("Scripts/util/counter.lua");
    EXPECT_TRUE(lua.host.changedFiles().empty());
    EXPECT_EQ(lua.runError("assert(require('util.counter') == 1)"), "");

    lua.project.write("Scripts/Mover.lua", "local M = Behaviour:extend()\n"
                                           "function M:update() self:moveBy(vec3(0, 2, 0)) end\nreturn M");
    // Moves the time two seconds on, since a write straight after the first could leave a time too
    // close to tell apart.
    lua.project.touch("Scripts/Mover.lua");
    // A class that failed to load is watched too, so repairing it must be reported like any other
    // edit.
    lua.project.write("Broken.lua", kMover);
    lua.project.touch("Broken.lua");
    auto changed = lua.host.changedFiles();
    // Sorted so that the check does not depend on the order in which the host lists files.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"Broken.lua", "Scripts/Mover.lua"}));
    // Asking also takes note of the new times, so the same edit is not reported twice.
    EXPECT_TRUE(lua.host.changedFiles().empty());
    // The module was not edited since the last check; it runs again because a class changed. The
    // global survives the reload, hence 2 and not 1.
    EXPECT_EQ(lua.runError("assert(require('util.counter') == 2)"), "");

    // The old instance keeps its class; new ones get the saved file.
    auto fresh = lua.create("Scripts/Mover.lua");
    ASSERT_TRUE(fresh->update(kStep)) << fresh->error();
    // Nothing moved the entity before, so a single step of the new class gives (0, 2, 0); the old
    // class would have needed start first.
    EXPECT_EQ(lua.position(), (std::array<float, 3>{0.0f, 2.0f, 0.0f}));
    EXPECT_NE(lua.create("Broken.lua"), nullptr);
}

} // namespace
} // namespace orvane::test
