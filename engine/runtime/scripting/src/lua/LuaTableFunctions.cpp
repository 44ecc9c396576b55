#include "lua/LuaBoundedLibrary.h"

#include <climits>

#include "lua/LuaDeadline.h"

namespace orvane {

namespace {

// A table, or anything whose metatable gives what the function needs (__index to
// read, __newindex to write, __len for the length), as the library accepts.
void checkTableLike(lua_State* state, int index, bool reads, bool writes, bool lengths)
{
    if (lua_type(state, index) == LUA_TTABLE) {
        return;
    }
    bool usable = lua_getmetatable(state, index) != 0;
    if (usable) {
        if (reads) {
            usable = lua_getfield(state, -1, "__index") != LUA_TNIL;
            lua_pop(state, 1);
        }
        if (usable && writes) {
            usable = lua_getfield(state, -1, "__newindex") != LUA_TNIL;
            lua_pop(state, 1);
        }
        if (usable && lengths) {
            usable = lua_getfield(state, -1, "__len") != LUA_TNIL;
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    if (!usable) {
        luaL_checktype(state, index, LUA_TTABLE);
    }
}

int boundedConcat(lua_State* state)
{
    checkTableLike(state, 1, true, false, true);
    const lua_Integer length = luaL_len(state, 1);
    std::size_t separatorLength = 0;
    const char* separator = luaL_optlstring(state, 2, "", &separatorLength);
    lua_Integer index = luaL_optinteger(state, 3, 1);
    const lua_Integer last = luaL_optinteger(state, 4, length);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    LuaWorkTicker ticker{state};
    // No index past `last` is formed: last may be the largest integer.
    for (; index <= last; ++index) {
        ticker.tick();
        lua_geti(state, 1, index);
        if (lua_isstring(state, -1) == 0) {
            return luaL_error(state, "invalid value (%s) at index %I in table for 'concat'", luaL_typename(state, -1),
                              static_cast<LUAI_UACINT>(index));
        }
        luaL_addvalue(&buffer);
        if (index == last) {
            break;
        }
        luaL_addlstring(&buffer, separator, separatorLength);
    }
    luaL_pushresult(&buffer);
    return 1;
}

// table.move(from, first, last, to [, into]).
int boundedMove(lua_State* state)
{
    const lua_Integer first = luaL_checkinteger(state, 2);
    const lua_Integer last = luaL_checkinteger(state, 3);
    const lua_Integer to = luaL_checkinteger(state, 4);
    const int into = lua_isnoneornil(state, 5) ? 1 : 5;
    checkTableLike(state, 1, true, false, false);
    checkTableLike(state, into, false, true, false);
    if (last >= first) {
        luaL_argcheck(state, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer count = last - first + 1;
        luaL_argcheck(state, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        LuaWorkTicker ticker{state};
        const bool sameTable = into == 1 || lua_compare(state, 1, into, LUA_OPEQ) != 0;
        // Within one table a destination inside the source range is copied from the
        // end, so nothing is overwritten before it is read.
        if (!sameTable || to > last || to <= first) {
            for (lua_Integer i = 0; i < count; ++i) {
                ticker.tick();
                lua_geti(state, 1, first + i);
                lua_seti(state, into, to + i);
            }
        } else {
            for (lua_Integer i = count - 1; i >= 0; --i) {
                ticker.tick();
                lua_geti(state, 1, first + i);
                lua_seti(state, into, to + i);
            }
        }
    }
    lua_pushvalue(state, into);
    return 1;
}

// Whether element a sorts before element b (1-based indexes into the table at 1).
bool sortsBefore(lua_State* state, bool byFunction, lua_Integer a, lua_Integer b)
{
    if (byFunction) {
        lua_pushvalue(state, 2);
    }
    lua_geti(state, 1, a);
    lua_geti(state, 1, b);
    bool before = false;
    if (byFunction) {
        lua_call(state, 2, 1);
        before = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
    } else {
        before = lua_compare(state, -2, -1, LUA_OPLT) != 0;
        lua_pop(state, 2);
    }
    return before;
}

void swapElements(lua_State* state, lua_Integer a, lua_Integer b)
{
    lua_geti(state, 1, a);
    lua_geti(state, 1, b);
    lua_seti(state, 1, a);
    lua_seti(state, 1, b);
}

// Moves the element at `root` down the max-heap of elements 1..count.
void siftDown(lua_State* state, LuaWorkTicker& ticker, bool byFunction, lua_Integer root, lua_Integer count)
{
    for (;;) {
        ticker.tick();
        lua_Integer child = root * 2;
        if (child > count) {
            return;
        }
        if (child < count && sortsBefore(state, byFunction, child, child + 1)) {
            ++child;
        }
        if (!sortsBefore(state, byFunction, root, child)) {
            return;
        }
        swapElements(state, root, child);
        root = child;
    }
}

int boundedSort(lua_State* state)
{
    checkTableLike(state, 1, true, true, true);
    const lua_Integer count = luaL_len(state, 1);
    if (count > 1) {
        luaL_argcheck(state, count < INT_MAX, 1, "array too big");
        const bool byFunction = !lua_isnoneornil(state, 2);
        if (byFunction) {
            luaL_checktype(state, 2, LUA_TFUNCTION);
        }
        lua_settop(state, 2);
        LuaWorkTicker ticker{state};
        for (lua_Integer root = count / 2; root >= 1; --root) {
            siftDown(state, ticker, byFunction, root, count);
        }
        for (lua_Integer end = count; end > 1; --end) {
            swapElements(state, 1, end);
            siftDown(state, ticker, byFunction, 1, end - 1);
        }
    }
    return 0;
}

} // namespace

void replaceLuaTableFunctions(lua_State* state)
{
    lua_getglobal(state, LUA_TABLIBNAME);
    const luaL_Reg functions[] = {
        {"concat", boundedConcat},
        {"move", boundedMove},
        {"sort", boundedSort},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}

} // namespace orvane
