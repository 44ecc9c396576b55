// Times the Lua host against a plain luaL_newstate on the same work, in turns:
// - LuaInstance::update on instances of a class that moves its entity by a vec3 step
//   each update (the prelude's moveBy) against the same call of the prelude's update
//   entry made with bare lua_pcall on a plain state that ran the same prelude over
//   engine functions doing the same conversions and callbacks. The ratio is what the
//   host adds per call: its message handler, the deadline and reading the timers.
//   Sizes: 100, 1,000 and 10,000 instances.
// - A loop-heavy chunk (arithmetic and table writes, no calls) run by LuaHost::run
//   against the same chunk by lua_pcall on a plain state without any hook. The ratio
//   is what the deadline costs code that stays within its time. Sizes: 10^5, 10^6
//   and 10^7 iterations.
// - require of 200 project modules by a chunk that LuaHost::run runs, against
//   luaL_loadfilex and a call of each of the same kind of files on a plain state,
//   whose results are kept in a table as require keeps them. The ratio is what the
//   host's checked read of a project file costs over opening the file by its path.
//   Every run of either side loads fresh files of its own, so neither finds a module
//   already loaded.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include <orvane/core/Logger.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/LuaHost.h>
#include <orvane/script/ScriptNames.h>

#include "RatioSummary.h"
#include "ScriptBenchWorld.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;
// Steps per run: enough for about 200,000 updates a side, at least 10.
int stepsPerRun(int instances)
{
    return std::max(10, 200000 / instances);
}
constexpr int kRuns = 15;

constexpr const char* kMoverClass = R"(
local Mover = Behaviour:extend()
function Mover:start() self.step = vec3(0.01, 0, 0) end
function Mover:update(dt) self:moveBy(self.step) end
return Mover
)";

// ----- The peer's engine functions: the same conversions over the same slots.

const orvane::script::EngineApi& peerApi(lua_State* state)
{
    return **static_cast<const orvane::script::EngineApi**>(lua_getextraspace(state));
}

std::uint64_t peerEntity(lua_State* state, int index)
{
    return lua_isnoneornil(state, index) ? orvane::script::kNoEntity
                                         : static_cast<std::uint64_t>(luaL_checkinteger(state, index));
}

int peerGetTransform(lua_State* state)
{
    const std::uint64_t e = peerEntity(state, 1);
    const int which = static_cast<int>(luaL_checkinteger(state, 2));
    float out[3] = {};
    const auto& api = peerApi(state);
    if (api.getTransform(api.user, e, which, out) == 0) {
        lua_pushnil(state);
        return 1;
    }
    for (const float value : out) {
        lua_pushnumber(state, value);
    }
    return 3;
}

int peerSetTransform(lua_State* state)
{
    const std::uint64_t e = peerEntity(state, 1);
    const int which = static_cast<int>(luaL_checkinteger(state, 2));
    float in[3];
    for (int i = 0; i < 3; ++i) {
        in[i] = static_cast<float>(luaL_checknumber(state, 3 + i));
    }
    const auto& api = peerApi(state);
    lua_pushboolean(state, api.setTransform(api.user, e, which, in) != 0);
    return 1;
}

template <std::size_t N>
void pushPeerNames(lua_State* state, const std::array<std::string_view, N>& names)
{
    lua_createtable(state, 0, static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) {
        lua_pushlstring(state, names[i].data(), names[i].size());
        lua_pushinteger(state, static_cast<lua_Integer>(i));
        lua_rawset(state, -3);
    }
}

int peerNames(lua_State* state)
{
    pushPeerNames(state, orvane::script_names::keys);
    pushPeerNames(state, orvane::script_names::mouseButtons);
    pushPeerNames(state, orvane::script_names::gamepadButtons);
    pushPeerNames(state, orvane::script_names::gamepadAxes);
    return 4;
}

int peerLog(lua_State*)
{
    return 0;
}

// The peer has no deadline to start again.
int peerRearmDeadline(lua_State*)
{
    return 0;
}

// self:moveBy(v) in C, as the host has it: self's entity and v's parts read raw, the
// transform read and written through the same slots. Other kinds, and anything the
// raw reads do not find, keep the prelude's Lua form (upvalue 1); none is timed.
// Pushes self's raw "entity"; whether it is an integer.
bool pushRawEntity(lua_State* state)
{
    lua_pushliteral(state, "entity");
    return lua_rawget(state, 1) == LUA_TNUMBER && lua_isinteger(state, -1);
}

int peerMoveBy(lua_State* state)
{
    const auto& api = peerApi(state);
    if (lua_type(state, 1) == LUA_TTABLE && lua_type(state, 2) == LUA_TTABLE && pushRawEntity(state)) {
        const auto e = static_cast<std::uint64_t>(lua_tointeger(state, -1));
        float values[3];
        if (api.getTransform(api.user, e, 0, values) == 0) {
            lua_pushboolean(state, 0);
            return 1;
        }
        bool numbers = true;
        for (const char* key : {"x", "y", "z"}) {
            lua_pushstring(state, key);
            numbers = numbers && lua_rawget(state, 2) == LUA_TNUMBER;
        }
        if (numbers) {
            for (int i = 0; i < 3; ++i) {
                values[i] = static_cast<float>(values[i] + lua_tonumber(state, -3 + i));
            }
            lua_pushboolean(state, api.setTransform(api.user, e, 0, values) != 0);
            return 1;
        }
    }
    lua_settop(state, 2);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, 1);
    return 1;
}

int peerTransformMethod(lua_State* state)
{
    const bool moveBy = std::string_view(luaL_checkstring(state, 1)) == "add" && luaL_checkinteger(state, 2) == 0;
    lua_pushvalue(state, 3);
    if (moveBy) {
        lua_pushcclosure(state, peerMoveBy, 1);
    }
    return 1;
}

// The prelude's vector functions in Lua, for the peer (the update that is timed makes
// no vector), and its transform methods (moveBy in C, as the host has it).
constexpr const char* kPeerVectorFunctions = R"(
local transformMethod = ...
return function(meta, fromTable)
    local function new3(x, y, z) return setmetatable({ x = x, y = y, z = z }, meta) end
    local function call(_, x, y, z)
        if type(x) == "table" then return fromTable(x) end
        if y == nil and z == nil and type(x) == "number" then return new3(x, x, x) end
        return new3(x or 0, y or 0, z or 0)
    end
    return new3, call, function() return new3(0, 0, 0) end, transformMethod
end
)";

// A plain state with the prelude and instances of the mover class, driven with lua_pcall.
class PeerState {
public:
    PeerState(const std::string& prelude, ScriptBenchWorld& world) : state_(luaL_newstate())
    {
        luaL_openlibs(state_);
        *static_cast<const orvane::script::EngineApi**>(lua_getextraspace(state_)) = &world.api;
        check(luaL_loadbufferx(state_, prelude.data(), prelude.size(), "=LuaPrelude.lua", "t"));
        const luaL_Reg functions[] = {{"log", peerLog},
                                      {"getTransform", peerGetTransform},
                                      {"setTransform", peerSetTransform},
                                      {"names", peerNames},
                                      {nullptr, nullptr}};
        lua_createtable(state_, 0, 52);
        luaL_setfuncs(state_, functions, 0);
        check(luaL_loadstring(state_, kPeerVectorFunctions));
        lua_pushcfunction(state_, peerTransformMethod);
        check(lua_pcall(state_, 1, 1, 0));
        lua_pushcfunction(state_, peerRearmDeadline);
        check(lua_pcall(state_, 3, 1, 0));
        for (const auto& [name, ref] : {std::pair{"start", &startRef_}, std::pair{"update", &updateRef_}}) {
            lua_getfield(state_, -1, name);
            *ref = luaL_ref(state_, LUA_REGISTRYINDEX);
        }
        lua_getfield(state_, -1, "class");
        check(luaL_loadstring(state_, kMoverClass));
        check(lua_pcall(state_, 0, 1, 0));
        lua_pushliteral(state_, "Mover.lua");
        check(lua_pcall(state_, 2, 1, 0));
        for (std::size_t e = 0; e < world.positions.size(); ++e) {
            lua_getfield(state_, -2, "new");
            lua_pushvalue(state_, -2);
            lua_pushinteger(state_, static_cast<lua_Integer>(e));
            check(lua_pcall(state_, 2, 1, 0));
            refs_.push_back(luaL_ref(state_, LUA_REGISTRYINDEX));
            lua_rawgeti(state_, LUA_REGISTRYINDEX, startRef_);
            lua_rawgeti(state_, LUA_REGISTRYINDEX, refs_.back());
            check(lua_pcall(state_, 1, 0, 0));
        }
        lua_settop(state_, 0);
    }
    ~PeerState() { lua_close(state_); }

    // update(self, dt, rawget(self, "_timers")) of the prelude's host table, as the host calls it.
    void step()
    {
        for (const int ref : refs_) {
            lua_rawgeti(state_, LUA_REGISTRYINDEX, updateRef_);
            lua_rawgeti(state_, LUA_REGISTRYINDEX, ref);
            lua_pushnumber(state_, kStep);
            lua_pushliteral(state_, "_timers");
            lua_rawget(state_, -3);
            if (lua_pcall(state_, 3, 0, 0) != LUA_OK) {
                lua_pop(state_, 1);
            }
        }
    }

private:
    void check(int status)
    {
        if (status != LUA_OK) {
            std::fprintf(stderr, "peer: %s\n", lua_tostring(state_, -1));
            std::exit(1);
        }
    }

    lua_State* state_;
    int startRef_ = LUA_NOREF;
    int updateRef_ = LUA_NOREF;
    std::vector<int> refs_;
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

std::string readPrelude()
{
    std::ifstream in(ORVANE_LUA_PRELUDE_FILE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The loop-heavy chunk: `n` iterations of arithmetic, a branch and a table write.
std::string loopChunk(int iterations)
{
    return "local t, s = {}, 0\n"
           "for i = 1, " +
           std::to_string(iterations) +
           " do\n"
           "  s = (s + i * 3) % 1000003\n"
           "  if s % 2 == 0 then t[i % 64 + 1] = s else s = s + 1 end\n"
           "end\n";
}

double plainChunkSeconds(lua_State* state, const std::string& chunk)
{
    const auto begin = Clock::now();
    if (luaL_loadbufferx(state, chunk.data(), chunk.size(), "=chunk", "t") != LUA_OK ||
        lua_pcall(state, 0, 0, 0) != LUA_OK) {
        std::fprintf(stderr, "plain: %s\n", lua_tostring(state, -1));
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

double hostChunkSeconds(orvane::LuaHost& host, const std::string& chunk)
{
    const auto begin = Clock::now();
    std::string error;
    if (!host.run(chunk, error)) {
        std::fprintf(stderr, "host: %s\n", error.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// A module as games write them: a few functions and a constant in a table.
constexpr const char* kModuleText = R"(-- Movement helpers shared by the behaviours.
local M = {}
M.speed = 4.5
function M.clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi end
  return v
end
function M.approach(v, target, step)
  if v < target then return math.min(v + step, target) end
  return math.max(v - step, target)
end
function M.describe(name) return "module " .. tostring(name) end
return M
)";

// The folder of one run's modules of one side and count, below the project's Scripts
// folder.
std::string moduleFolder(char side, int count, int run)
{
    return side + std::to_string(count) + "_" + std::to_string(run);
}

void writeModules(const std::filesystem::path& project, char side, int count, int runs)
{
    for (int run = 0; run < runs; ++run) {
        const std::filesystem::path folder = project / "Scripts" / moduleFolder(side, count, run);
        std::filesystem::create_directories(folder);
        for (int i = 1; i <= count; ++i) {
            std::ofstream(folder / ("m" + std::to_string(i) + ".lua")) << kModuleText;
        }
    }
}

double hostRequireSeconds(orvane::LuaHost& host, int count, int run)
{
    const std::string chunk =
        "for i = 1, " + std::to_string(count) + " do require('" + moduleFolder('o', count, run) + ".m' .. i) end";
    return hostChunkSeconds(host, chunk);
}

// The peer's paths are made before the clock starts.
double plainLoadSeconds(lua_State* state, const std::filesystem::path& project, int count, int run)
{
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
        files.push_back(
            (project / "Scripts" / moduleFolder('p', count, run) / ("m" + std::to_string(i) + ".lua")).string());
    }
    const auto begin = Clock::now();
    lua_newtable(state);
    for (const std::string& file : files) {
        if (luaL_loadfilex(state, file.c_str(), "t") != LUA_OK || lua_pcall(state, 0, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "plain: %s\n", lua_tostring(state, -1));
            std::exit(1);
        }
        lua_setfield(state, -2, file.c_str());
    }
    lua_pop(state, 1);
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    const std::string prelude = readPrelude();
    // The class file's project: a folder of its own under the temporary folder.
    const std::filesystem::path project =
        std::filesystem::temp_directory_path() /
        ("orvane-lua-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(project);
    std::ofstream(project / "Mover.lua") << kMoverClass;

    std::vector<orvane::bench::RatioLine> lines;
    std::printf("instances | host min (us per step) | bare pcall min\n");
    for (const int count : {100, 1000, 10000}) {
        ScriptBenchWorld ours(static_cast<std::size_t>(count));
        ScriptBenchWorld bare(static_cast<std::size_t>(count));
        orvane::LuaHost host(&ours.api, project);
        std::vector<std::unique_ptr<orvane::LuaInstance>> instances;
        for (int e = 0; e < count; ++e) {
            std::string error;
            instances.push_back(host.create("Mover.lua", static_cast<std::uint64_t>(e), error));
            if (instances.back() == nullptr || !instances.back()->start()) {
                std::fprintf(stderr, "host: %s\n", error.c_str());
                std::filesystem::remove_all(project);
                return 1;
            }
        }
        PeerState barePeer(prelude, bare);
        const int steps = stepsPerRun(count);
        auto times = orvane::bench::timeInTurns(
            std::to_string(count) + " instances, update against bare lua_pcall", kRuns,
            [&] {
                return secondsFor(steps, [&] {
                    for (const auto& instance : instances) {
                        instance->update(kStep);
                    }
                });
            },
            [&] { return secondsFor(steps, [&] { barePeer.step(); }); });
        if (ours.positions.back() != bare.positions.back()) {
            std::fprintf(stderr, "the sides moved their entities differently\n");
            std::filesystem::remove_all(project);
            return 1;
        }
        std::printf("%9d | %21.2f | %14.2f\n", count, orvane::bench::minOf(times.ours) / steps * 1e6,
                    orvane::bench::minOf(times.peer) / steps * 1e6);
        lines.push_back(std::move(times.line));
    }
    std::filesystem::remove_all(project);

    std::printf("\niterations | host min (ms) | plain min (ms)\n");
    orvane::script::EngineApi quiet{};
    quiet.version = orvane::script::kEngineApiVersion;
    quiet.log = [](void*, int, const char*) {};
    orvane::LuaHost host(&quiet, {});
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    for (const int iterations : {100000, 1000000, 10000000}) {
        const std::string chunk = loopChunk(iterations);
        auto times = orvane::bench::timeInTurns(
            std::to_string(iterations) + " iterations of a loop-heavy chunk against an unhooked plain state", kRuns,
            [&] { return hostChunkSeconds(host, chunk); }, [&] { return plainChunkSeconds(plain, chunk); });
        std::printf("%10d | %13.2f | %14.2f\n", iterations, orvane::bench::minOf(times.ours) * 1e3,
                    orvane::bench::minOf(times.peer) * 1e3);
        lines.push_back(std::move(times.line));
    }

    // Fresh files for every run of both sides, in a project of their own.
    const std::filesystem::path modules =
        std::filesystem::temp_directory_path() /
        ("orvane-lua-require-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::printf("\nmodules | require min (ms) | luaL_loadfilex min (ms)\n");
    for (const int count : {20, 200, 2000}) {
        writeModules(modules, 'o', count, kRuns);
        writeModules(modules, 'p', count, kRuns);
        orvane::LuaHost requiring(&quiet, modules);
        int ourRun = 0;
        int peerRun = 0;
        auto times = orvane::bench::timeInTurns(
            "require of " + std::to_string(count) + " modules against luaL_loadfilex and a call of each", kRuns,
            [&] { return hostRequireSeconds(requiring, count, ourRun++); },
            [&] { return plainLoadSeconds(plain, modules, count, peerRun++); });
        std::printf("%7d | %16.3f | %23.3f\n", count, orvane::bench::minOf(times.ours) * 1e3,
                    orvane::bench::minOf(times.peer) * 1e3);
        lines.push_back(std::move(times.line));
    }
    std::filesystem::remove_all(modules);
    lua_close(plain);
    orvane::bench::printRatioSummary(stdout, "The Lua host / the same work by lua_pcall on a plain state", lines);
    return 0;
}
