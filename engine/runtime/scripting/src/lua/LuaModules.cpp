#include "lua/LuaModules.h"

#include <algorithm>
#include <cstdio>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

// Feeds lua_load from an open file, a block at a time.
struct LuaModuleReader {
    std::FILE* file = nullptr;
    char block[4096];
};

const char* readModuleBlock(lua_State* /*state*/, void* data, std::size_t* size)
{
    auto& reader = *static_cast<LuaModuleReader*>(data);
    *size = std::fread(reader.block, 1, sizeof reader.block, reader.file);
    return *size > 0 ? reader.block : nullptr;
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
    const LuaHost::Impl& host = hostOf(state);
    const char* file = lua_pushfstring(state, "%s/%s", host.rootText.c_str(), modulePath);
    // Everything that can raise comes before the file is opened, so it cannot leak.
    const char* chunkName = lua_pushfstring(state, "@%s", modulePath);
    LuaModuleReader reader;
    reader.file = std::fopen(file, "rb");
    if (reader.file == nullptr) {
        return luaL_error(state, "require: %s not found", modulePath);
    }
    const int status = lua_load(state, readModuleBlock, &reader, chunkName, "t");
    std::fclose(reader.file);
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
