/*
 * Owns one Lua state and runs class files, instance creation and loose chunks in it. Script code
 * is entered through beginCall and protectedCall, which turn errors into text and arm a deadline.
 * The constructor runs the prelude, whose result table supplies the class and new functions used
 * later. loadClass caches a registry reference per class name, create makes an instance from it,
 * and changedFiles drops classes whose file time differs, so the next create reads them again.
 * Calls between beginStep and endStep share one deadline.
 */
#include <orvane/script/LuaHost.h>

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "lua/LuaDeadline.h"
#include "lua/LuaEngineFunctions.h"
#include "lua/LuaHostImpl.h"
#include "lua/LuaModules.h"
#include "lua/LuaPrelude.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaVectorFunctions.h"

namespace orvane {

namespace {

constexpr const char* kLuaHostKey = "orvane.host";

// A string (or number) error gets a traceback; an object with a __tostring giving a
// string becomes that string; anything else is named by its type.
int luaMessageHandler(lua_State* state)
{
    const char* message = lua_tostring(state, 1);
    if (message == nullptr) {
        if (luaL_callmeta(state, 1, "__tostring") != 0 && lua_type(state, -1) == LUA_TSTRING) {
            return 1;
        }
        message = lua_pushfstring(state, "(error object is a %s value)", luaL_typename(state, 1));
    }
    // Level 1 leaves this handler itself out of the traceback, which starts at the function that
    // raised.
    luaL_traceback(state, state, message, 1);
    return 1;
}

// rearmDeadline(), which the prelude calls between an instance's timers and its
// update: each gets a deadline of its own.
int luaRearmDeadline(lua_State* state)
{
    hostOf(state).armDeadline();
    return 0;
}

// Body: the sandbox, then the prelude called with the engine functions.
int luaBuildState(lua_State* state)
{
    openLuaSandbox(state);
    if (luaL_loadbufferx(state, kLuaPrelude.data(), kLuaPrelude.size(), "=LuaPrelude.lua", "t") != LUA_OK) {
        return lua_error(state);
    }
    luaL_checkversion(state);
    pushLuaEngineFunctions(state);
    lua_pushcfunction(state, luaMakeVectorFunctions);
    lua_pushcfunction(state, luaRearmDeadline);
    lua_call(state, 3, 1);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kLuaHostKey);
    LuaHost::Impl& host = hostOf(state);
    for (const auto& [name, ref] : {std::pair{"start", &host.startRef}, std::pair{"update", &host.updateRef},
                                    std::pair{"collision", &host.collisionRef}}) {
        lua_getfield(state, -1, name);
        *ref = luaL_ref(state, LUA_REGISTRYINDEX);
    }
    host.hostRef = luaL_ref(state, LUA_REGISTRYINDEX);
    // Kept as a reference so that an instance's update can push the key without creating a string,
    // which could allocate outside protection.
    lua_pushliteral(state, "_timers");
    host.timersKeyRef = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

// Request passed by address through protectedRun. The pointers borrow objects of loadClass, which
// outlive the call, and ref stays LUA_NOREF unless the body reaches its last step.
struct LuaClassLoad {
    const std::string* className;
    const std::string* text;
    int ref = LUA_NOREF;
};

// Body: compiles and runs a class file, then hands its result to the prelude's class().
int luaLoadClass(lua_State* state)
{
    auto& load = *static_cast<LuaClassLoad*>(lua_touserdata(state, 1));
    // The "@" marks a file name, so an error in Scripts/door.lua is reported as
    // Scripts/door.lua:12: and not with a quote of the source.
    const char* chunkName = lua_pushfstring(state, "@%s", load.className->c_str());
    if (luaL_loadbufferx(state, load.text->data(), load.text->size(), chunkName, "t") != LUA_OK) {
        return lua_error(state);
    }
    lua_call(state, 0, 1);
    pushHostTable(state);
    lua_getfield(state, -1, "class");
    lua_pushvalue(state, -3);
    lua_pushstring(state, load.className->c_str());
    // Running the file may have used up most of its time, so outside a step the prelude's class()
    // gets a new deadline.
    hostOf(state).armDeadline();
    lua_call(state, 2, 1);
    load.ref = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

struct LuaNewInstance {
    int classRef;
    std::uint64_t entity;
    int ref = LUA_NOREF;
};

// Body: the prelude's new(class, entity).
int luaNewInstance(lua_State* state)
{
    auto& instance = *static_cast<LuaNewInstance*>(lua_touserdata(state, 1));
    pushHostTable(state);
    lua_getfield(state, -1, "new");
    lua_rawgeti(state, LUA_REGISTRYINDEX, instance.classRef);
    lua_pushinteger(state, static_cast<lua_Integer>(instance.entity));
    lua_call(state, 2, 1);
    instance.ref = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

// Body: runs a chunk of text.
int luaRunChunk(lua_State* state)
{
    const auto& code = *static_cast<const std::string*>(lua_touserdata(state, 1));
    if (luaL_loadbufferx(state, code.data(), code.size(), "=chunk", "t") != LUA_OK) {
        return lua_error(state);
    }
    lua_call(state, 0, 0);
    return 0;
}

struct LuaForget {
    const std::vector<int>* refs;
};

// Body: releases class references and forgets the loaded modules.
int luaForgetClasses(lua_State* state)
{
    const auto& forget = *static_cast<LuaForget*>(lua_touserdata(state, 1));
    for (const int ref : *forget.refs) {
        luaL_unref(state, LUA_REGISTRYINDEX, ref);
    }
    // The next require runs a module's file again, so a reloaded class does not pick up the old
    // module's result.
    forgetLuaModules(state);
    return 0;
}

} // namespace

LuaHost::Impl::Impl(const script::EngineApi* api, std::filesystem::path projectRoot)
    : api(api),
      projectRoot(std::move(projectRoot))
{
    // Every engine function calls through the table.
    if (api == nullptr) {
        return;
    }
    state = lua_newstate(luaCountedAllocate, this);
    if (state == nullptr) {
        return;
    }
    lua_atpanic(state, luaPanic);
    // Scripts make many short-lived tables (every vector a method returns): the
    // generational collector frees them young, at a fraction of the full cycles' cost.
    lua_gc(state, LUA_GCGEN, 0, 0);
    *static_cast<Impl**>(lua_getextraspace(state)) = this;
    // Set without the lock because the watchdog thread does not exist yet. The watchdog in turn
    // starts before luaBuildState runs, so that the prelude is already under a deadline.
    running = state;
    startLuaWatchdog(*this);
    std::string error;
    ready = protectedRun(luaBuildState, nullptr, error);
    if (!ready && api->log != nullptr) {
        api->log(api->user, 2, error.c_str());
    }
}

LuaHost::Impl::~Impl()
{
    // The watchdog has its own thread and acts on the state, so it must end before lua_close frees
    // that state.
    stopLuaWatchdog(*this);
    if (state != nullptr) {
        lua_close(state);
    }
}

bool LuaHost::Impl::protectedRun(lua_CFunction body, void* data, std::string& error)
{
    beginCall();
    lua_pushcfunction(state, body);
    lua_pushlightuserdata(state, data);
    return protectedCall(1, error);
}

void LuaHost::Impl::beginCall()
{
    lua_pushcfunction(state, luaMessageHandler);
}

bool LuaHost::Impl::protectedCall(int arguments, std::string& error)
{
    // The stack: the handler, the function, its arguments.
    const int handler = lua_gettop(state) - arguments - 1;
    // For update's three arguments on an empty stack, the handler is at 1, the function at 2 and
    // the arguments at 3 to 5: 5 - 3 - 1 = 1, so base is 0.
    const int base = handler - 1;
    armDeadline();
    const int status = lua_pcall(state, arguments, 0, handler);
    if (status != LUA_OK) {
        // Only a string is read: converting anything else could raise outside protection.
        error = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "unknown Lua error";
    }
    // Drops the handler and any error message, so the text has to be copied into `error` first. On
    // success `error` keeps whatever it held before.
    lua_settop(state, base);
    return status == LUA_OK;
}

int LuaHost::Impl::loadClass(const std::string& className, std::string& error)
{
    // A cached class returns without touching `error`, also when its ref is LUA_NOREF from an
    // earlier failure; create supplies a text for that case.
    if (const auto found = classes.find(className); found != classes.end()) {
        return found->second.ref;
    }
    if (!isLuaProjectPath(className)) {
        error = fmt::format("'{}' must be a path inside the project", className);
        return LUA_NOREF;
    }
    const std::filesystem::path file =
        projectRoot / std::filesystem::path(std::u8string(className.begin(), className.end()));
    auto text = readLuaFile(*this, className);
    if (!text) {
        error = text.error().message;
        return LUA_NOREF;
    }
    ClassEntry entry;
    std::error_code failed;
    entry.modified = std::filesystem::last_write_time(file, failed);
    if (failed) {
        // With the earliest possible time recorded, changedFiles sees a difference once the real
        // time can be read.
        entry.modified = std::filesystem::file_time_type::min();
    }
    LuaClassLoad load{&className, &*text};
    if (protectedRun(luaLoadClass, &load, error)) {
        entry.ref = load.ref;
    }
    // Failed loads are stored too: a broken class is not compiled again on every create, but only
    // after changedFiles has seen a different file time and erased the entry.
    classes.emplace(className, entry);
    return entry.ref;
}

LuaHost::LuaHost(const script::EngineApi* api, std::filesystem::path projectRoot)
    : impl_(std::make_unique<Impl>(api, std::move(projectRoot)))
{
}

LuaHost::~LuaHost() = default;

// The instance keeps a pointer to this host and uses it when destroyed, so it must not outlive the
// host.
std::unique_ptr<LuaInstance> LuaHost::create(const std::string& className, std::uint64_t entity, std::string& error)
{
    Impl& impl = *impl_;
    if (impl.state == nullptr || !impl.ready) {
        error = "Lua is not available";
        return nullptr;
    }
    const auto cached = impl.classes.find(className);
    // Worked out before loadClass, which may add an entry: afterwards a first failure and a
    // repeated one would look the same, and the iterator could be invalid.
    const bool failedBefore = cached != impl.classes.end() && cached->second.ref == LUA_NOREF;
    const int classRef = impl.loadClass(className, error);
    if (classRef == LUA_NOREF) {
        if (failedBefore && error.empty()) {
            error = fmt::format("{} failed to load (fix it and save)", className);
        }
        return nullptr;
    }
    LuaNewInstance instance{classRef, entity};
    if (!impl.protectedRun(luaNewInstance, &instance, error)) {
        return nullptr;
    }
    return std::unique_ptr<LuaInstance>(new LuaInstance(*this, instance.ref, className));
}

std::vector<std::string> LuaHost::changedFiles()
{
    Impl& impl = *impl_;
    std::vector<std::string> changed;
    std::vector<int> released;
    for (auto entry = impl.classes.begin(); entry != impl.classes.end();) {
        std::error_code failed;
        const auto file =
            impl.projectRoot / std::filesystem::path(std::u8string(entry->first.begin(), entry->first.end()));
        const auto modified = std::filesystem::last_write_time(file, failed);
        // A file that is missing or cannot be checked keeps its class. The test is for a different
        // time, not a later one, so restoring an older copy also counts as a change.
        if (failed || modified == entry->second.modified) {
            ++entry;
            continue;
        }
        changed.push_back(entry->first);
        if (entry->second.ref != LUA_NOREF) {
            released.push_back(entry->second.ref);
        }
        entry = impl.classes.erase(entry);
    }
    if (!changed.empty() && impl.state != nullptr) {
        std::string error;
        LuaForget forget{&released};
        impl.protectedRun(luaForgetClasses, &forget, error);
    }
    return changed;
}

bool LuaHost::run(const std::string& code, std::string& error)
{
    if (impl_->state == nullptr) {
        error = "Lua is not available";
        return false;
    }
    return impl_->protectedRun(luaRunChunk, const_cast<std::string*>(&code), error);
}

bool LuaHost::overDeadline() const
{
    return impl_->pastDeadline();
}

void LuaHost::setDeadline(std::chrono::steady_clock::time_point when)
{
    impl_->moveDeadline(when);
}

// Three updates inside a step with a budget of 100 ms have 100 ms together, not each. The step's
// deadline is computed here, so a setBudget during the step does not change it.
void LuaHost::beginStep()
{
    impl_->inStep = true;
    impl_->armedInStep = false;
    impl_->stepDeadline = std::chrono::steady_clock::now() + impl_->budget;
}

void LuaHost::endStep()
{
    impl_->inStep = false;
    impl_->armedInStep = false;
}

bool LuaHost::ready() const
{
    return impl_->ready;
}

void LuaHost::setBudget(std::chrono::milliseconds budget)
{
    impl_->budget = budget;
}

std::chrono::milliseconds LuaHost::budget() const
{
    return impl_->budget;
}

const script::EngineApi* LuaHost::api() const
{
    return impl_->api;
}

const std::filesystem::path& LuaHost::projectRoot() const
{
    return impl_->projectRoot;
}

} // namespace orvane
