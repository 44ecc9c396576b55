// The sandbox's own pattern matching and table functions against the standard
// library's: one chunk records what each call returns (or the error it raises) over
// a table of cases, on the host and on a plain Lua state; the records must agree.

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <orvane/script/LuaHost.h>
#include <orvane/test/TempDir.h>

#include "scripting/lua/FakeEngine.h"

namespace orvane::test {
namespace {

// Defines record(f, ...) appending "<count>:<results>" (or "error:<message without
// position>") to `out`, then runs the cases.
constexpr const char* kRecorder = R"(
out = {}
local function show(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = ('%q'):format(tostring((select(i, ...)))) end
  return select('#', ...) .. ':' .. table.concat(parts, ',')
end
function record(f, ...)
  local results = table.pack(pcall(f, ...))
  if results[1] then
    out[#out + 1] = show(table.unpack(results, 2, results.n))
  else
    local message = tostring(results[2])
    local colon = message:find(': ', 1, true)
    if colon and message:sub(1, colon - 1):find('^[%w=.]*:%d+$') then message = message:sub(colon + 2) end
    out[#out + 1] = 'error:' .. message
  end
end
)";

// In a raw literal the backslashes reach Lua as written, so Lua itself turns '\0' and '\xff' into
// bytes. Each pair makes eleven records: four of find, two of match, one of gmatch and four of
// gsub. Broken patterns such as '[a' are there for their error messages. The gmatch loop stops
// after 21 matches, so a matcher that fails to advance can't hang the test. Near the end, 33
// captures is one more than Lua's default limit of 32.
constexpr const char* kPatternCases = R"(
local cases = {
  {'hello world', 'o w'}, {'hello world', 'l+'}, {'hello', '^h(.-)o$'}, {'  trim me  ', '^%s*(.-)%s*$'},
  {'key = value', '(%w+)%s*=%s*(%w+)'}, {'THE (quick) fox', '%((%a+)%)'}, {'f(a(b)c)d', '%b()'},
  {'THE (quick) fox', '%f[%a]%a+'}, {'abc', '()b()'}, {'aaa', 'a-b'}, {'aaab', 'a-b'}, {'abcabc', '(abc)%1'},
  {'x', '[]'}, {'x', '[a'}, {'x', '%'}, {'x', '(()'}, {'x', '%1'}, {'x', ')'}, {'x', '%b'}, {'x', '%f'},
  {'x', '%fx'}, {'x', '%0'}, {'a.b-c', '[%.%-]'}, {'a]b', '[]]'}, {'a^b', '[^^]'}, {'a-z', '[a-]'},
  {'0x1F', '%x+'}, {'', ''}, {'abc', ''}, {'abc', '$'}, {'abc', 'c$'}, {'a$c', '$c'}, {'hello', '[^%s]+'},
  {'caf\xc3\xa9', '[\x80-\xff]+'}, {'a\0b', 'a\0b'}, {'a\0b', '%z'}, {'one two  three', '%S+'},
  {'x = 1, y = 2', '(%w+) = (%w+)'}, {'abc', '.?.?.?.?c'}, {'aaa', 'a*'}, {'aaa', 'a+?'}, {'abc', '((a)(b))'},
  {'[[x]]', '%[(.-)%]'}, {'A1 b2', '%u%d'}, {'tab\there', '%c'}, {'a,b,,c', '([^,]*)'}, {'ab', '^(a)(b)$'},
  {'hello', '(h)(e)(l)(l)(o)'}, {'x', ('(x)'):rep(1) .. '%2'}, {'1.5e3', '^[+-]?%d+%.?%d*[eE]?%d*$'},
  {'path/to/file.txt', '([^/]+)%.(%w+)$'}, {'aXb', '%l%u%l'}, {'Hello', '%g+'}, {'  ', '%s-$'},
}
for _, c in ipairs(cases) do
  local s, p = c[1], c[2]
  record(string.find, s, p)
  record(string.find, s, p, 2)
  record(string.find, s, p, -2)
  record(string.find, s, p, 1, true)
  record(string.match, s, p)
  record(string.match, s, p, 3)
  record(function()
    local found = {}
    for a, b in string.gmatch(s, p) do
      found[#found + 1] = tostring(a) .. '|' .. tostring(b)
      if #found > 20 then break end
    end
    return table.concat(found, ';')
  end)
  record(string.gsub, s, p, '<%0>')
  record(string.gsub, s, p, '[%1]', 2)
  record(string.gsub, s, p, function(x) return type(x) == 'string' and x:upper() or nil end)
  record(string.gsub, s, p, {hello = 'HI', o = 0})
end
record(string.find, 'hello', 'l', 10)
record(string.find, 'hello', '', 6)
record(string.find, 'hello', '', 7)
record(string.find, 'a+b', '+', 1, true)
record(string.find, 12345, 34)
record(string.gsub, 'abc', '%w', '%2')
record(string.gsub, 'abc', '%w', '%')
record(string.gsub, 'abc', '%w', '%x')
record(string.gsub, 'abc', '%w', true)
record(string.gsub, 'abc', '%w', function() return {} end)
record(string.gsub, 'abc', '', '-')
record(string.gsub, 'hello world', 'o', 0)
record(function() local r = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)', 3) do r[#r + 1] = k .. v end return table.concat(r) end)
record(string.match, ('x'):rep(300), ('(x)'):rep(33))
record(string.match, ('x'):rep(300), ('x?'):rep(250))
)";

// Overlapping moves depend on the copying direction: moving 1 to 3 onto 3 in {1,2,3,4,5} must give
// 1,2,1,2,3, which needs copying from the end. The mininteger and maxinteger cases probe ranges
// whose count or target would overflow. The 1000 sorted values are all different, because 1009 is
// prime and doesn't divide 7919; that case checks the order inside the chunk and records only the
// length.
constexpr const char* kTableCases = R"(
local words = {'pear', 'apple', 'fig', 'kiwi', 'banana', 'cherry', 'date', 'apple'}
record(table.concat, words)
record(table.concat, words, ', ')
record(table.concat, words, '-', 3, 5)
record(table.concat, words, '-', 5, 3)
record(table.concat, {1, 2.5, 'x'}, ' ')
record(table.concat, {1, {}, 3})
record(table.concat, {}, 'x', 1, 0)
record(table.concat, setmetatable({}, {__index = function(_, i) return 'v' .. i end}), '', 1, 4)
record(table.concat, 'nope')
local function moved(...) local t = table.move(...) return table.concat(t, ',') end
record(moved, {1, 2, 3, 4, 5}, 2, 4, 1)
record(moved, {1, 2, 3, 4, 5}, 1, 3, 3)
record(moved, {1, 2, 3}, 1, 3, 1, {9, 9, 9, 9})
record(moved, {1, 2, 3}, 3, 1, 1)
record(table.move, {}, math.mininteger, -1, 1)
record(table.move, {}, 1, math.maxinteger, 2)
record(table.move, {}, 1, 2, 1, 'nope')
local function sorted(t, f) table.sort(t, f) return table.concat(t, ',') end
record(sorted, {5, 3, 9, 1, 1, 7, -2, 0.5})
record(sorted, {'pear', 'apple', 'fig', 'kiwi'})
record(sorted, {5, 3, 9, 1, 7}, function(a, b) return a > b end)
record(sorted, {})
record(sorted, {1})
local many = {} for i = 1, 1000 do many[i] = (i * 7919) % 1009 end
record(function() table.sort(many) for i = 2, #many do assert(many[i - 1] <= many[i]) end return #many end)
record(table.sort, {3, 2, 1}, 'nope')
)";

// Runs the recorder and the cases on a plain state; the records joined by newlines.
std::string plainRecords(const std::string& cases)
{
    lua_State* state = luaL_newstate();
    // The standard string and table functions opened here are the reference the host is measured
    // against.
    luaL_openlibs(state);
    // Joined into one chunk, so the cases see what the recorder defines. The doubled backslash
    // leaves \n for Lua to read as a newline.
    const std::string chunk = std::string(kRecorder) + cases + "return table.concat(out, '\\n')";
    std::string records;
    // The name "=chunk" makes Lua start its positions with "chunk:", a form the recorder strips
    // from messages. The call runs only if loading succeeded, and either way one value is on top
    // of the stack: the records or an error message.
    if (luaL_loadbufferx(state, chunk.data(), chunk.size(), "=chunk", "t") == LUA_OK &&
        lua_pcall(state, 0, 1, 0) == LUA_OK) {
        // Copied into a std::string before the state closes, because the characters belong to the
        // state. Reading up to the first zero byte is enough, as %q writes a zero in a result as
        // an escape.
        records = lua_tostring(state, -1);
    } else {
        // This failure doesn't leave the function, so the state is still closed below.
        ADD_FAILURE() << lua_tostring(state, -1);
    }
    lua_close(state);
    return records;
}

// The same on the host; fails the test on a chunk error.
std::string hostRecords(const std::string& cases)
{
    TempDir folder;
    // The folder and the engine come before the host that uses them, so they outlive it.
    FakeEngine engine;
    LuaHost host(&engine.api, folder.path());
    std::string error;
    // The host's print ends up in the engine's log slot, so the records come back as one log line.
    // The chunk can't return them as the plain one does, since run reports only success and an
    // error text.
    EXPECT_TRUE(host.run(std::string(kRecorder) + cases + "print(table.concat(out, '\\n'))", error)) << error;
    // The last log line is the one wanted, as the print is the chunk's final statement.
    return engine.logs.empty() ? std::string() : engine.logs.back().second;
}

void expectSameRecords(const std::string& cases)
{
    const std::string plain = plainRecords(cases);
    // Two empty texts would skip the loop below and pass without comparing anything. The assertion
    // leaves only this function, which is enough because the tests do nothing after calling it.
    ASSERT_FALSE(plain.empty());
    const std::string ours = hostRecords(cases);
    // Line by line, so a difference names its case.
    std::size_t plainAt = 0;
    std::size_t oursAt = 0;
    // Counts calls of record from 1, which leads back to the case. In the pattern run, with eleven
    // records a pair, record 25 is the third call on the third pair: find starting at -2.
    int line = 1;
    while (plainAt < plain.size() || oursAt < ours.size()) {
        // The last record has no newline after it, so find answers npos and min turns that into
        // the end of the text.
        const std::size_t plainEnd = std::min(plain.find('\n', plainAt), plain.size());
        const std::size_t oursEnd = std::min(ours.find('\n', oursAt), ours.size());
        EXPECT_EQ(ours.substr(oursAt, oursEnd - oursAt), plain.substr(plainAt, plainEnd - plainAt))
            << "record " << line;
        // Steps over the newline: in "a\nb" the first record ends at 1 and the next starts at 2.
        plainAt = plainEnd + 1;
        oursAt = oursEnd + 1;
        ++line;
    }
}

// Agreement covers failures too: a malformed pattern must raise the same message on both sides,
// apart from its position.
TEST(LuaBoundedLibrary, PatternFunctionsAgreeWithTheStandardLibrary)
{
    expectSameRecords(kPatternCases);
}

// Includes reads through an __index metamethod and wrong argument types, so the host must match
// the library there as well as on ordinary lists.
TEST(LuaBoundedLibrary, TableFunctionsAgreeWithTheStandardLibrary)
{
    expectSameRecords(kTableCases);
}

} // namespace
} // namespace orvane::test
