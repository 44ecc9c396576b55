// Engine functions over input, saved data, localisation and the game menu, and the
// name tables.

#include <cstring>

#include <orvane/script/ScriptNames.h>

#include "lua/LuaEngineFunctions.h"

namespace orvane::lua_engine {

namespace {

// A copy-out text asked for twice: first its length (negative: no text), then the
// text itself into a buffer of length + 1 bytes. Pushes the text and returns true, or
// pushes nothing and returns false when there is none.
template <typename Ask>
bool pushTwoCallText(lua_State* state, Ask ask)
{
    const int length = ask(nullptr, 0);
    if (length < 0) {
        return false;
    }
    luaL_Buffer buffer;
    char* out = luaL_buffinitsize(state, &buffer, static_cast<std::size_t>(length) + 1);
    std::memset(out, 0, static_cast<std::size_t>(length) + 1);
    ask(out, length + 1);
    luaL_pushresultsize(&buffer, static_cast<std::size_t>(length));
    return true;
}

template <std::size_t N>
void pushNameTable(lua_State* state, const std::array<std::string_view, N>& names)
{
    lua_createtable(state, 0, static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) {
        lua_pushlstring(state, names[i].data(), names[i].size());
        lua_pushinteger(state, static_cast<lua_Integer>(i));
        lua_rawset(state, -3);
    }
}

int luaKeyDown(lua_State* state)
{
    return pushBoolean(state, api(state).keyDown(user(state), integer(state, 1)));
}

int luaMouseDown(lua_State* state)
{
    return pushBoolean(state, api(state).mouseDown(user(state), integer(state, 1)));
}

int luaMouseDelta(lua_State* state)
{
    float delta[2] = {};
    api(state).mouseDelta(user(state), delta);
    return pushNumbers(state, delta, 2);
}

int luaMousePosition(lua_State* state)
{
    float position[2] = {};
    api(state).mousePosition(user(state), position);
    return pushNumbers(state, position, 2);
}

int luaInputEdge(lua_State* state)
{
    const int kind = integer(state, 1);
    return pushBoolean(state, api(state).inputEdge(user(state), kind, integer(state, 2)));
}

int luaInput(lua_State* state)
{
    const int op = integer(state, 1);
    const int index = integer(state, 2, 0);
    const char* name = luaL_optstring(state, 3, "");
    lua_pushnumber(state, api(state).input(user(state), op, index, name));
    return 1;
}

int luaNames(lua_State* state)
{
    pushNameTable(state, script_names::keys);
    pushNameTable(state, script_names::mouseButtons);
    pushNameTable(state, script_names::gamepadButtons);
    pushNameTable(state, script_names::gamepadAxes);
    return 4;
}

int luaSaveNumber(lua_State* state)
{
    const char* key = luaL_checkstring(state, 1);
    const lua_Number value = luaL_checknumber(state, 2);
    api(state).save(user(state), 0, key, nullptr, value, nullptr, 0, nullptr);
    return 0;
}

int luaLoadNumber(lua_State* state)
{
    const char* key = luaL_checkstring(state, 1);
    const lua_Number fallback = luaL_optnumber(state, 2, 0.0);
    double saved = 0.0;
    const bool found = api(state).save(user(state), 1, key, nullptr, 0.0, nullptr, 0, &saved) == 1;
    lua_pushnumber(state, found ? saved : fallback);
    return 1;
}

int luaSaveText(lua_State* state)
{
    const char* key = luaL_checkstring(state, 1);
    const char* text = luaL_checkstring(state, 2);
    api(state).save(user(state), 2, key, text, 0.0, nullptr, 0, nullptr);
    return 0;
}

int luaLoadText(lua_State* state)
{
    const char* key = luaL_checkstring(state, 1);
    luaL_optstring(state, 2, "");
    const script::EngineApi& engine = api(state);
    void* data = user(state);
    if (!pushTwoCallText(
            state, [&](char* out, int size) { return engine.save(data, 3, key, nullptr, 0.0, out, size, nullptr); })) {
        lua_settop(state, 2);
        if (lua_isnoneornil(state, 2)) {
            lua_pushliteral(state, "");
        }
    }
    return 1;
}

int luaSave(lua_State* state)
{
    const int op = integer(state, 1);
    const char* key = luaL_optstring(state, 2, "");
    return pushBoolean(state, api(state).save(user(state), op, key, nullptr, 0.0, nullptr, 0, nullptr));
}

int luaLocalize(lua_State* state)
{
    const int op = integer(state, 1);
    const char* text = luaL_optstring(state, 2, "");
    const script::EngineApi& engine = api(state);
    void* data = user(state);
    if (!pushTwoCallText(state, [&](char* out, int size) { return engine.localize(data, op, text, out, size); })) {
        lua_pushnil(state);
    }
    return 1;
}

int luaGameMenu(lua_State* state)
{
    lua_pushinteger(state, api(state).gameMenu(user(state), integer(state, 1)));
    return 1;
}

} // namespace

void addLuaServiceFunctions(lua_State* state)
{
    static constexpr luaL_Reg kFunctions[] = {
        {"keyDown", luaKeyDown},
        {"mouseDown", luaMouseDown},
        {"mouseDelta", luaMouseDelta},
        {"mousePosition", luaMousePosition},
        {"inputEdge", luaInputEdge},
        {"input", luaInput},
        {"names", luaNames},
        {"saveNumber", luaSaveNumber},
        {"loadNumber", luaLoadNumber},
        {"saveText", luaSaveText},
        {"loadText", luaLoadText},
        {"save", luaSave},
        {"localize", luaLocalize},
        {"gameMenu", luaGameMenu},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, kFunctions, 0);
}

} // namespace orvane::lua_engine
