// The engine functions as scripts reach them through the Behaviour methods, over a
// fake engine table that records each call.

#include <span>
#include <string>

#include <gtest/gtest.h>

#include <orvane/input/InputCodes.h>
#include <orvane/script/LuaHost.h>
#include <orvane/script/ScriptNames.h>
#include <orvane/test/TempDir.h>

#include "scripting/lua/FakeEngine.h"

namespace orvane::test {
namespace {

struct ApiFixture {
    // Runs `code` with `self` bound to a behaviour of entity 1; the error text, empty on success.
    std::string run(const std::string& code)
    {
        std::string error;
        return host.run("local self = setmetatable({entity = 1}, {__index = Behaviour})\n" + code, error)
                   ? std::string()
                   : error;
    }

    // Runs each check in turn, on the same state; each must succeed.
    void expectEachRuns(std::span<const char* const> checks)
    {
        for (const char* check : checks) {
            SCOPED_TRACE(check);
            EXPECT_EQ(run(check), "");
        }
    }

    TempDir folder;
    FakeEngine engine;
    LuaHost host{&engine.api, folder.path()};
};

TEST(LuaEngineFunctions, ListsAreCompleteAndCapped)
{
    ApiFixture lua;
    lua.engine.findAllCount = 100;
    EXPECT_EQ(lua.run("local all = self:findAll('crate')\n"
                      "assert(#all == 100 and all[1] == 1 and all[100] == 100)"),
              "");
    // Room for 64 first, then for all of them.
    ASSERT_EQ(lua.engine.count("findAll"), 2u);
    EXPECT_EQ(lua.engine.last("findAll")->numbers[0], 100.0);

    lua.engine.findAllCount = 3;
    EXPECT_EQ(lua.run("assert(#self:findAll('crate') == 3)"), "");
    EXPECT_EQ(lua.engine.count("findAll"), 3u);

    lua.engine.pathPoints = 300;
    EXPECT_EQ(lua.run("local path = self:findPath(vec3(0), vec3(1))\n"
                      "assert(#path == 256, #path)\n"
                      "assert(path[256] == vec3(765, 766, 767), tostring(path[256]))"),
              "");
}

TEST(LuaEngineFunctions, RaycastAnswersNothingOrAFullHit)
{
    ApiFixture lua;
    EXPECT_EQ(lua.run("assert(self:raycast(vec3(0, 0, 0), vec3(0, 0, -5)) == nil)"), "");
    const auto* cast = lua.engine.last("raycast");
    ASSERT_NE(cast, nullptr);
    // The direction arrives normalised, with the default distance.
    EXPECT_EQ(cast->numbers, (std::vector<double>{0, 0, 0, 0, 0, -1, 100}));

    lua.engine.rayHits = true;
    EXPECT_EQ(lua.run("local hit = self:raycast(vec3(0), vec3(1, 0, 0), 10)\n"
                      "assert(hit.entity == nil and hit.point == vec3(1, 2, 3) and hit.normal == vec3.up())\n"
                      "assert(hit.distance == 4.5)"),
              "");
    lua.engine.rayEntity = 9;
    EXPECT_EQ(lua.run("assert(self:raycast(vec3(0), vec3(1, 0, 0)).entity == 9)"), "");
}

TEST(LuaEngineFunctions, TextsComeBackWholeOrAsTheirFallback)
{
    ApiFixture lua;
    // Without localisation a key is its own text, however long.
    EXPECT_EQ(lua.run("assert(self:tr('menu.start') == 'menu.start')\n"
                      "local long = string.rep('k', 5000)\n"
                      "assert(self:tr(long) == long)"),
              "");
    lua.engine.localizedText = "Start";
    EXPECT_EQ(lua.run("assert(self:tr('menu.start') == 'Start')"), "");
    EXPECT_EQ(lua.run("assert(self:language() == '' and self:setLanguage('fr') == false)"), "");
    // No state machine: no value, which the method passes on as nil.
    EXPECT_EQ(lua.run("assert(self:animState() == nil)"), "");
    EXPECT_EQ(lua.run("assert(self:loadText('missing', 'none') == 'none' and self:loadNumber('missing', 3) == 3)"), "");
}

TEST(LuaEngineFunctions, InputNamesBecomeTheEngineIndexes)
{
    ApiFixture lua;
    EXPECT_EQ(lua.run("self:keyDown('Space'); self:mouseDown('Middle'); self:gamepadButton('DPadRight')\n"
                      "self:gamepadAxis('RightTrigger'); self:keyPressed('Num9'); self:mousePressed()"),
              "");
    EXPECT_EQ(lua.engine.last("keyDown")->numbers[0], 11.0);
    EXPECT_EQ(lua.engine.last("mouseDown")->numbers[0], 2.0);
    const auto& inputs = lua.engine.calls;
    std::vector<std::vector<double>> inputCalls;
    for (const auto& call : inputs) {
        if (call.slot == "input" || call.slot == "inputEdge") {
            inputCalls.push_back(call.numbers);
        }
    }
    EXPECT_EQ(inputCalls, (std::vector<std::vector<double>>{{4, 14}, {6, 5}, {2, 47}, {0, 0}}));

    for (const char* call :
         {"self:keyDown('space')", "self:mouseReleased('Centre')", "self:gamepadPressed(3)", "self:gamepadAxis()"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(lua.run(call).find("unknown "), std::string::npos);
    }
}

TEST(LuaEngineFunctions, EntitiesCrossUnchangedAndArgumentsAreChecked)
{
    ApiFixture lua;
    // A Lua integer reaches the slot as the same 64 bits; -1 is no entity.
    EXPECT_EQ(lua.run("assert(self:name(2 ^ 40 + 7) == nil); self:destroy(-1); self:destroy()"), "");
    EXPECT_EQ(lua.engine.last("name")->numbers[0], static_cast<double>((std::uint64_t{1} << 40) + 7));
    ASSERT_EQ(lua.engine.count("destroy"), 2u);
    EXPECT_EQ(lua.engine.calls[lua.engine.calls.size() - 2].numbers[0], static_cast<double>(script::kNoEntity));
    EXPECT_EQ(lua.engine.last("destroy")->numbers[0], 1.0);
    EXPECT_EQ(lua.run("assert(self:find('nobody') == nil)"), "");

    // The position is always passed.
    EXPECT_EQ(lua.run("assert(self:spawn('Content/Crate.oprefab') == nil)"), "");
    EXPECT_EQ(lua.engine.last("spawn")->numbers, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(lua.engine.last("spawn")->text, "Content/Crate.oprefab");

    EXPECT_NE(lua.run("self:setPosition({x = 'far', y = 0, z = 0})").find("bad argument #3 to 'setTransform'"),
              std::string::npos);
    EXPECT_NE(lua.run("self:name('one')").find("number expected"), std::string::npos);
    EXPECT_NE(lua.run("self:log({})").find("bad argument #1 to 'log'"), std::string::npos);
}

TEST(LuaEngineFunctions, PreludeValuesBehave)
{
    ApiFixture lua;
    EXPECT_EQ(lua.run("local a, b = vec3(1, 2, 3), vec3(2)\n"
                      "assert(a + b == vec3(3, 4, 5) and a - b == vec3(-1, 0, 1) and -a == vec3(-1, -2, -3))\n"
                      "assert(2 * a == a * 2 and a * b == vec3(2, 4, 6) and a / 2 == vec3(0.5, 1, 1.5))\n"
                      "assert(tostring(a) == 'vec3(1, 2, 3)' and vec3({4, 5}) == vec3(4, 5, 0))\n"
                      "assert(vec3.zero():normalized() == vec3.zero() and vec3(0, 3, 4):length() == 5)\n"
                      "assert(vec3.right():cross(vec3.up()) == vec3(0, 0, 1) and a:dot(b) == 12)\n"
                      "assert(math.clamp(5, 0, 1) == 1 and math.sign(-3) == -1 and math.lerp(0, 10, 0.5) == 5)\n"
                      "print('hello', 1, nil)"),
              "");
    EXPECT_EQ(lua.engine.logged(0), (std::vector<std::string>{"hello 1 nil"}));
}

// Vectors are plain tables however they are made (vec3, arithmetic, the transform
// readers), and vec3(t) reads a table as indexing would, metamethods included.
TEST(LuaEngineFunctions, VectorsAreTablesHoweverTheyAreMade)
{
    ApiFixture lua;
    lua.engine.positions[1] = {1.5f, 2.0f, -3.0f};
    const char* checks[] = {
        "local v = self:position()\n"
        "assert(type(v) == 'table' and v == vec3(1.5, 2, -3) and tostring(v) == 'vec3(1.5, 2, -3)')\n"
        "v.x, v.tag = 4, 'kept' assert(v.x == 4 and v.tag == 'kept' and rawget(v, 'y') == 2)",
        // The order pairs() walks is a table constructor's.
        "local function keys(t) local k = {} for key in pairs(t) do k[#k + 1] = key end return table.concat(k) end\n"
        "local order = keys({x = 1, y = 2, z = 3})\n"
        "assert(keys(vec3(1, 2, 3)) == order and keys(vec3(1) + vec3(2)) == order and keys(self:position()) == order)",
        // Missing parts are the integer 0; other values pass unchanged.
        "local zero = self:positionOf(99)\n"
        "assert(zero == vec3() and math.type(zero.x) == 'integer' and math.type(vec3().z) == 'integer')\n"
        "assert(vec3('a').x == 'a' and vec3(nil, 2).y == 2 and vec3({x = false, 5}).x == 5)",
        "local v = vec3(1, 2, 3) local copy = vec3(v) assert(copy == v and not rawequal(copy, v))",
        "local reads = {}\n"
        "local t = setmetatable({}, {__index = function(_, k) reads[#reads + 1] = k return 7 end})\n"
        "assert(vec3(t) == vec3(7) and table.concat(reads, ',') == 'x,y,z')",
        // An __index that yields inside a coroutine may, as it may in Lua.
        "local co = coroutine.wrap(function()\n"
        "  return vec3(setmetatable({}, {__index = function(_, k) coroutine.yield(k) return 1 end})) end)\n"
        "assert(co() == 'x' and co() == 'y' and co() == 'z' and co() == vec3(1))",
    };
    lua.expectEachRuns(checks);
    // Argument errors name the engine function the reader stands for.
    EXPECT_NE(lua.run("self.entity = 'far' self:position()").find("bad argument #1 to 'getTransform'"),
              std::string::npos);
}

// The transform methods take a quick path when self's entity and the vector's parts
// are there to read raw; anything else goes the way Lua indexing goes: metamethods run
// once per read, strings are coerced, errors and yields are Lua's own.
TEST(LuaEngineFunctions, TransformMethodsBehaveAsIndexingWould)
{
    ApiFixture lua;
    lua.engine.positions[1] = {0.0f, 0.0f, 0.0f};
    const char* checks[] = {
        "assert(self:setPosition({x = 1, y = 2, z = 3}) and self:moveBy(vec3(1, 0, 0)))\n"
        "assert(self:position() == vec3(2, 2, 3))",
        "local reads = {}\n"
        "local step = setmetatable({}, {__index = function(_, k) reads[#reads + 1] = k return 1 end})\n"
        "assert(self:moveBy(step) and self:position() == vec3(3, 3, 4) and table.concat(reads, ',') == 'x,y,z')",
        "assert(self:setPosition({x = '5', y = 0, z = 0}) and self:moveBy({x = '1', y = 0.5, z = 0}))\n"
        "assert(self:position() == vec3(6, 0.5, 0))",
        // The entity found through self's metatable, or given as a float with an integer value.
        "local view = setmetatable({}, {__index = self}) assert(view:moveBy(vec3(1, 0, 0)))\n"
        "self.entity = 1.0 assert(self:moveBy(vec3(0, 0, 2)) and view:position() == vec3(7, 0.5, 2))",
        // An entity without a transform: false, the vector never read.
        "self.entity = 99 assert(self:moveBy(nil) == false and self:position() == vec3())",
        "local co = coroutine.wrap(function()\n"
        "  return self:moveBy(setmetatable({}, {__index = function(_, k) coroutine.yield(k) return 1 end})) end)\n"
        "assert(co() == 'x' and co() == 'y' and co() == 'z' and co() == true and self:position() == vec3(8, 1.5, 3))",
    };
    lua.expectEachRuns(checks);
    EXPECT_EQ(lua.run("self:rotateBy(vec3(0, 10, 0)) self:setScale(vec3(2))"), "");
    EXPECT_EQ(lua.engine.last("setTransform")->numbers, (std::vector<double>{1, 2, 2, 2, 2}));
    EXPECT_EQ(lua.engine.count("setTransform"), 9u) << "rotateBy of an entity without a rotation sets nothing";

    const std::pair<const char*, const char*> errors[] = {
        {"self:moveBy(nil)", "attempt to index a nil value (local 'v')"},
        {"self:setPosition(5)", "attempt to index a number value (local 'v')"},
        {"self:moveBy({x = {}, y = 0, z = 0})", "attempt to perform arithmetic on a table value"},
        {"self.entity = 'far' self:moveBy(vec3())", "bad argument #1 to 'getTransform'"},
        {"self.entity = 'far' self:setRotation(vec3())", "bad argument #1 to 'setTransform'"},
    };
    for (const auto& [code, message] : errors) {
        SCOPED_TRACE(code);
        const std::string error = lua.run(code);
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(ScriptNames, IndexesMatchTheInputEnumerations)
{
    using script_names::indexOf;
    EXPECT_EQ(indexOf(script_names::keys, "Space"), static_cast<int>(Key::Space));
    EXPECT_EQ(indexOf(script_names::keys, "Num9"), static_cast<int>(Key::Num9));
    EXPECT_EQ(indexOf(script_names::mouseButtons, "Middle"), static_cast<int>(MouseButton::Middle));
    EXPECT_EQ(indexOf(script_names::gamepadButtons, "DPadRight"), static_cast<int>(GamepadButton::DPadRight));
    EXPECT_EQ(indexOf(script_names::gamepadAxes, "RightTrigger"), static_cast<int>(GamepadAxis::RightTrigger));
    EXPECT_EQ(indexOf(script_names::keys, "space"), -1);
    EXPECT_EQ(script_names::keys.size(), kKeyCount);
    EXPECT_EQ(script_names::gamepadButtons.size(), kGamepadButtonCount);
}

} // namespace
} // namespace orvane::test
