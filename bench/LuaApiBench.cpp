// The Lua engine API per entity per step: LuaInstance::update on instances of a class
// that reads and writes its entity's position through the prelude
// (self:position() and self:setPosition(vec3(...)), or self:moveBy(step), or nothing
// at all), against a plain luaL_newstate with two C functions over the same
// positions, get(e) and set(e, x, y, z), and a Lua function per case doing the same
// reads and writes, called with lua_pcall once per entity. The host's steps are
// bracketed by beginStep and endStep, as the script runner's are. The ratio is what
// the API, the prelude and the host's protected call add to the bare cost of two C
// calls. One more line gives the plain state the two vector tables that
// self:position() and vec3(...) make (vectors are tables scripts may keep and
// write), so it shows what the API adds beyond them. Sizes: 100, 1,000 and 10,000
// entities; runs in turns, each run a batch of steps of one side.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include <orvane/core/Logger.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/LuaHost.h>

#include "RatioSummary.h"
#include "ScriptBenchWorld.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kRuns = 15;

int stepsPerRun(int entities)
{
    return std::max(10, 200000 / entities);
}

struct Case {
    const char* name;
    const char* ourClass;  // the behaviour class the host runs
    const char* peerChunk; // defines the global step(e) on the plain state
};

const Case kCases[] = {
    // What calling an update costs before it does anything: finding the method (and
    // the timers' tick) through the instance's class against calling a function.
    {"empty update",
     "local B = Behaviour:extend()\n"
     "function B:update(dt) end\n"
     "return B\n",
     "function step(e) end\n"},
    {"get+set position",
     "local B = Behaviour:extend()\n"
     "function B:update(dt) local p = self:position() self:setPosition(vec3(p.x + 0.01, p.y, p.z)) end\n"
     "return B\n",
     "function step(e) local x, y, z = get(e) set(e, x + 0.01, y, z) end\n"},
    {"get+set, vectors both sides",
     "local B = Behaviour:extend()\n"
     "function B:update(dt) local p = self:position() self:setPosition(vec3(p.x + 0.01, p.y, p.z)) end\n"
     "return B\n",
     "local V = {}\n"
     "function step(e)\n"
     "  local x, y, z = get(e) local p = setmetatable({x = x, y = y, z = z}, V)\n"
     "  local v = setmetatable({x = p.x + 0.01, y = p.y, z = p.z}, V) set(e, v.x, v.y, v.z)\n"
     "end\n"},
    {"moveBy",
     "local B = Behaviour:extend()\n"
     "function B:start() self.step = vec3(0.01, 0, 0) end\n"
     "function B:update(dt) self:moveBy(self.step) end\n"
     "return B\n",
     "local dx, dy, dz = 0.01, 0, 0\n"
     "function step(e) local x, y, z = get(e) set(e, x + dx, y + dy, z + dz) end\n"},
};

ScriptBenchWorld& peerWorld(lua_State* state)
{
    return **static_cast<ScriptBenchWorld**>(lua_getextraspace(state));
}

int peerGet(lua_State* state)
{
    ScriptBenchWorld& world = peerWorld(state);
    float out[3];
    if (world.api.getTransform(world.api.user, static_cast<std::uint64_t>(luaL_checkinteger(state, 1)), 0, out) == 0) {
        lua_pushnil(state);
        return 1;
    }
    for (const float value : out) {
        lua_pushnumber(state, value);
    }
    return 3;
}

int peerSet(lua_State* state)
{
    ScriptBenchWorld& world = peerWorld(state);
    float in[3];
    for (int i = 0; i < 3; ++i) {
        in[i] = static_cast<float>(luaL_checknumber(state, 2 + i));
    }
    lua_pushboolean(
        state, world.api.setTransform(world.api.user, static_cast<std::uint64_t>(luaL_checkinteger(state, 1)), 0, in));
    return 1;
}

class PlainState {
public:
    PlainState(const Case& c, ScriptBenchWorld& world) : state_(luaL_newstate())
    {
        luaL_openlibs(state_);
        *static_cast<ScriptBenchWorld**>(lua_getextraspace(state_)) = &world;
        lua_register(state_, "get", peerGet);
        lua_register(state_, "set", peerSet);
        if (luaL_dostring(state_, c.peerChunk) != LUA_OK) {
            std::fprintf(stderr, "peer: %s\n", lua_tostring(state_, -1));
            std::exit(1);
        }
        lua_getglobal(state_, "step");
        stepRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
        count_ = world.positions.size();
    }
    ~PlainState() { lua_close(state_); }
    PlainState(const PlainState&) = delete;
    PlainState& operator=(const PlainState&) = delete;

    void step()
    {
        for (std::size_t e = 0; e < count_; ++e) {
            lua_rawgeti(state_, LUA_REGISTRYINDEX, stepRef_);
            lua_pushinteger(state_, static_cast<lua_Integer>(e));
            if (lua_pcall(state_, 1, 0, 0) != LUA_OK) {
                lua_pop(state_, 1);
            }
        }
    }

private:
    lua_State* state_;
    int stepRef_ = LUA_NOREF;
    std::size_t count_ = 0;
};

template <typename F>
double secondsFor(int steps, F&& step)
{
    const auto begin = Clock::now();
    for (int i = 0; i < steps; ++i) {
        step();
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    const std::filesystem::path project =
        std::filesystem::temp_directory_path() /
        ("orvane-lua-api-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(project);
    std::vector<orvane::bench::RatioLine> lines;
    std::printf("case                        | entities | host min (us per step) | plain state min (us per step)\n");
    for (const Case& c : kCases) {
        std::ofstream(project / "Case.lua") << c.ourClass;
        for (const int count : {100, 1000, 10000}) {
            ScriptBenchWorld ours(static_cast<std::size_t>(count));
            ScriptBenchWorld plain(static_cast<std::size_t>(count));
            orvane::LuaHost host(&ours.api, project);
            std::vector<std::unique_ptr<orvane::LuaInstance>> instances;
            for (int e = 0; e < count; ++e) {
                std::string error;
                instances.push_back(host.create("Case.lua", static_cast<std::uint64_t>(e), error));
                if (instances.back() == nullptr || !instances.back()->start()) {
                    std::fprintf(stderr, "host: %s\n", error.c_str());
                    return 1;
                }
            }
            PlainState peer(c, plain);
            const int steps = stepsPerRun(count);
            auto times = orvane::bench::timeInTurns(
                std::string(c.name) + ", " + std::to_string(count) + " entities", kRuns,
                [&] {
                    return secondsFor(steps, [&] {
                        host.beginStep();
                        for (const auto& instance : instances) {
                            instance->update(kStep);
                        }
                        host.endStep();
                    });
                },
                [&] { return secondsFor(steps, [&] { peer.step(); }); });
            if (ours.positions.back() != plain.positions.back()) {
                std::fprintf(stderr, "%s: the sides moved their entities differently\n", c.name);
                return 1;
            }
            std::printf("%-27s | %8d | %22.2f | %29.2f\n", c.name, count,
                        orvane::bench::minOf(times.ours) / steps * 1e6, orvane::bench::minOf(times.peer) / steps * 1e6);
            lines.push_back(std::move(times.line));
        }
    }
    std::filesystem::remove_all(project);
    orvane::bench::printRatioSummary(
        stdout, "LuaInstance::update / lua_pcall of the same reads and writes on a plain state", lines);
    return 0;
}
