#pragma once

// Standard-library functions whose work can grow far beyond their input (pattern
// matching that backtracks, table functions over index ranges that are only numbers),
// replaced by versions that check the running call's deadline as they go. Same
// arguments, results and messages as the library's; the sort is a heap sort (no
// pivot an adversary can steer), so the order of equal elements may differ.
// string.rep and string.format need nothing: rep's result is bounded by the state's
// memory cap and format's widths by the library itself.

#include <lua.hpp>

namespace orvane {

// string.find, string.match, string.gmatch and string.gsub.
void replaceLuaPatternFunctions(lua_State* state);

// table.concat, table.move and table.sort.
void replaceLuaTableFunctions(lua_State* state);

} // namespace orvane
