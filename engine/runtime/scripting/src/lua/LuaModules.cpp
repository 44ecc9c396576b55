#include "lua/LuaModules.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

#include <orvane/core/ProjectFolder.h>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

constexpr std::size_t kFailureBytes = 512;

// Reads the module's file and loads it as a text chunk: LUA_OK with the function
// pushed, a load error with its message pushed (lua_load raises nothing), or
// LUA_ERRFILE with nothing pushed and the reason in `failure`. Lua raises errors
// with longjmp, so the read's C++ objects end here, before the caller raises one.
int loadModule(lua_State* state, const char* modulePath, const char* chunkName, char (&failure)[kFailureBytes])
{
    try {
        const Result<std::string> text = readLuaFile(hostOf(state), modulePath);
        if (text) {
            return luaL_loadbufferx(state, text->data(), text->size(), chunkName, "t");
        }
        const std::string& message = text.error().message;
        failure[message.copy(failure, kFailureBytes - 1)] = '\0';
    } catch (const std::exception&) {
        std::snprintf(failure, kFailureBytes, "%s cannot be read: out of memory", modulePath);
    }
    return LUA_ERRFILE;
}

int luaRequire(lua_State* state)
{
    std::size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    lua_settop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, kLuaModulesKey); // 2
    if (lua_getfield(state, 2, name) != LUA_TNIL) {
        return 1;
    }
    lua_pop(state, 1);

    luaL_gsub(state, name, ".", "/");
    const char* modulePath = lua_pushfstring(state, "Scripts/%s.lua", lua_tostring(state, -1)); // 4
    // The name as given too: with every "." turned into "/", ".." could never show up
    // in the module path.
    if (!isLuaProjectPath({name, length}) || !isLuaProjectPath(modulePath)) {
        return luaL_error(state, "require: invalid module name '%s'", name);
    }
    const char* chunkName = lua_pushfstring(state, "@%s", modulePath);
    char failure[kFailureBytes];
    const int status = loadModule(state, modulePath, chunkName, failure);
    if (status == LUA_ERRFILE) {
        return luaL_error(state, "require: %s", failure);
    }
    if (status != LUA_OK) {
        return lua_error(state);
    }
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        lua_pushboolean(state, 1);
    }
    lua_pushvalue(state, -1);
    lua_setfield(state, 2, name);
    return 1;
}

} // namespace

Result<std::string> readLuaFile(LuaHost::Impl& host, std::string_view name)
{
    const std::filesystem::path file =
        host.projectRoot / std::filesystem::path(std::u8string(name.begin(), name.end()));
    // Once per run: every later module and class file is checked against it without
    // resolving the root again.
    if (!host.projectFolder) {
        if (Result<fs::ProjectFolder> opened = fs::ProjectFolder::open(host.projectRoot)) {
            host.projectFolder = std::move(*opened);
        }
    }
    Result<std::string> text = host.projectFolder ? host.projectFolder->read(file, LuaHost::kMaxFileBytes)
                                                  : makeError("cannot open '{}' for reading", file.string());
    if (text) {
        return text;
    }
    std::error_code failed;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, failed))) {
        return makeError("{} not found", name);
    }
    return makeError("{} cannot be read: {}", name, text.error().message);
}

bool isLuaProjectPath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

void openLuaModules(lua_State* state)
{
    lua_newtable(state);
    lua_setfield(state, LUA_REGISTRYINDEX, kLuaModulesKey);
    lua_pushcfunction(state, luaRequire);
    lua_setglobal(state, "require");
}

void forgetLuaModules(lua_State* state)
{
    lua_newtable(state);
    lua_setfield(state, LUA_REGISTRYINDEX, kLuaModulesKey);
}

} // namespace orvane
