// Engine functions that draw: the HUD, the game UI and debug shapes of one step.

#include "lua/LuaEngineFunctions.h"

namespace orvane::lua_engine {

namespace {

// Four floats of a colour from the arguments at `first`, with the given defaults.
void hudColor(lua_State* state, int first, const float (&defaults)[4], float* out)
{
    // Each component falls back on its own: with white as the default, a script that gives only 1,
    // 0 gets 1, 0, 1, 1.
    for (int i = 0; i < 4; ++i) {
        out[i] = number(state, first + i, defaults[i]);
    }
}

constexpr float kLuaWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLuaRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

int luaDrawRect(lua_State* state)
{
    const float rect[4] = {number(state, 1), number(state, 2), number(state, 3), number(state, 4)};
    float color[4];
    hudColor(state, 5, kLuaWhite, color);
    api(state).drawRect(user(state), rect, color);
    return 0;
}

int luaDrawText(lua_State* state)
{
    const char* text = luaL_checkstring(state, 1);
    const float at[3] = {number(state, 2), number(state, 3), number(state, 4, 24.0)};
    float color[4];
    hudColor(state, 5, kLuaWhite, color);
    api(state).drawText(user(state), text, at, color);
    return 0;
}

int luaDrawTextAligned(lua_State* state)
{
    const char* text = luaL_checkstring(state, 1);
    const float box[4] = {number(state, 2), number(state, 3), number(state, 4), number(state, 5, 24.0)};
    const int align = integer(state, 6);
    float color[4];
    // The box takes four numbers and the alignment sits at argument 6, so the colour starts at 7
    // here and not at 5 as in drawText.
    hudColor(state, 7, kLuaWhite, color);
    api(state).drawTextAligned(user(state), text, box, align, color);
    return 0;
}

int luaScreenSize(lua_State* state)
{
    // Zeroed first, so the script reads 0, 0 if the engine writes nothing.
    float size[2] = {};
    api(state).screenSize(user(state), size);
    return pushNumbers(state, size, 2);
}

int luaUi(lua_State* state)
{
    const int op = integer(state, 1);
    const char* text = luaL_optstring(state, 2, "");
    const float rect[4] = {number(state, 3), number(state, 4), number(state, 5), number(state, 6)};
    // Both input and output: the engine gets its address and may change it. The script receives it
    // as the second result, after the boolean, and has to store that to keep a change.
    float value = number(state, 7, 0.0);
    const float range[2] = {number(state, 8, 0.0), number(state, 9, 1.0)};
    const int result = api(state).ui(user(state), op, text, rect, &value, range);
    lua_pushboolean(state, result != 0);
    lua_pushnumber(state, value);
    return 2;
}

int luaUiStyle(lua_State* state)
{
    float accent[3];
    vector(state, 1, accent);
    api(state).uiStyle(user(state), accent, number(state, 4, 22.0));
    return 0;
}

// By position, argument 1 is the kind, 2 to 4 and 5 to 7 are the two vectors, and 8 to 11 the
// colour, red where not given.
int luaDebugDraw(lua_State* state)
{
    const int kind = integer(state, 1);
    float a[3];
    float b[3];
    vector(state, 2, a);
    vector(state, 5, b);
    float color[4];
    hudColor(state, 8, kLuaRed, color);
    api(state).debugDraw(user(state), kind, a, b, color);
    return 0;
}

} // namespace

void addLuaHudFunctions(lua_State* state)
{
    static constexpr luaL_Reg kFunctions[] = {
        {"drawRect", luaDrawRect},
        {"drawText", luaDrawText},
        {"drawTextAligned", luaDrawTextAligned},
        {"screenSize", luaScreenSize},
        {"ui", luaUi},
        {"uiStyle", luaUiStyle},
        {"debugDraw", luaDebugDraw},
        {nullptr, nullptr},
    };
    // The functions go into the table on top of the stack, with no shared upvalues. The null pair
    // ends the list, so a new entry must stand before it.
    luaL_setfuncs(state, kFunctions, 0);
}

} // namespace orvane::lua_engine
