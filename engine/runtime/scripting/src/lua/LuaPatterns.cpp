/*
 * Puts new versions of find, match, gmatch and gsub into Lua's string table, built on one shared
 * matcher. An entry point sets up a PatternMatch over the subject and pattern, then tries
 * matchHere at one subject position after another, clearing level and depth before each try.
 * matchHere walks the pattern in a loop and passes captures and quantifiers to helpers, which call
 * it back for the rest of the pattern, so a non-null result is the end of the whole match. The
 * captures recorded on the way then become results or feed gsub's replacement. string.find skips
 * the matcher when a plain text search is enough.
 */
#include "lua/LuaBoundedLibrary.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "lua/LuaDeadline.h"

namespace orvane {

namespace {

// Lua's pattern language (the reference manual's "Patterns"), matched by backtracking
// like the library's matcher, but counting its work: a pattern that backtracks a lot
// ends at the deadline instead of running for ever inside one C call. Errors are
// raised with longjmp, so nothing here owns anything with a destructor.

constexpr int kMaxPatternCaptures = 32;
// Bounds nested matchHere calls and so the C stack they use. Each nested call starts further on in
// the pattern, so the depth grows with its captures and quantifiers, not with the subject's
// length.
constexpr int kMaxPatternDepth = 200;
// Both markers are negative, so they cannot be mistaken for a real capture length, which is zero
// or more.
constexpr std::ptrdiff_t kCaptureOpen = -1;
constexpr std::ptrdiff_t kCapturePosition = -2;
constexpr char kEscape = '%';
// ")" and "]" are not listed, so string.find treats a pattern of just ")" as plain text.
constexpr const char* kPatternSpecials = "^$*+?.([%-";

// A slot starts with one of the two markers. closeCapture turns kCaptureOpen into a real length,
// and turns it back when the rest of the pattern fails; kCapturePosition stays as it is.
struct PatternCapture {
    const char* start;
    std::ptrdiff_t length; // kCaptureOpen while open, kCapturePosition for "()"
};

// The pointers refer to Lua strings that this struct does not own, so those strings must stay on
// the stack or in upvalues while it is used. Only captures below level hold meaningful data.
struct PatternMatch {
    lua_State* state;
    const char* subject;
    const char* subjectEnd;
    const char* pattern;
    const char* patternEnd;
    int depth;
    int level;
    LuaWorkTicker ticker;
    PatternCapture captures[kMaxPatternCaptures];
};

// The ctype functions are undefined for negative values other than EOF, and plain char may be
// signed: byte 0xE9 could arrive as -23 but becomes 233 here.
int toByte(char c)
{
    return static_cast<unsigned char>(c);
}

// %a, %d ... (upper case: the complement); any other character stands for itself.
bool inClass(int c, int letter)
{
    bool member = false;
    switch (std::tolower(letter)) {
    case 'a':
        member = std::isalpha(c) != 0;
        break;
    case 'c':
        member = std::iscntrl(c) != 0;
        break;
    case 'd':
        member = std::isdigit(c) != 0;
        break;
    case 'g':
        member = std::isgraph(c) != 0;
        break;
    case 'l':
        member = std::islower(c) != 0;
        break;
    case 'p':
        member = std::ispunct(c) != 0;
        break;
    case 's':
        member = std::isspace(c) != 0;
        break;
    case 'u':
        member = std::isupper(c) != 0;
        break;
    case 'w':
        member = std::isalnum(c) != 0;
        break;
    case 'x':
        member = std::isxdigit(c) != 0;
        break;
    case 'z':
        member = c == 0;
        break; // kept by the library for old scripts
    default:
        // Compares the letter as written, not the lowered one, so "%." matches only a dot.
        return letter == c;
    }
    // Only the class letters get here. For "%D" and '7', member is true and the upper case turns
    // the result into false.
    return std::isupper(letter) != 0 ? !member : member;
}

// `open` at the '[' of a set, `close` at its ']'.
bool inSet(int c, const char* open, const char* close)
{
    const char* item = open + 1;
    bool complement = false;
    if (*item == '^') {
        complement = true;
        ++item;
    }
    for (; item < close; ++item) {
        if (*item == kEscape) {
            ++item;
            if (inClass(c, toByte(*item))) {
                // The first member that fits settles the answer; a complemented set is true only
                // if the loop runs out.
                return !complement;
            }
        } else if (item[1] == '-' && item + 2 < close) {
            // A range needs an upper bound before the "]". In "[a-]" item + 2 equals close, so "a"
            // and "-" count as two separate members. A range with its bounds reversed matches
            // nothing.
            if (toByte(item[0]) <= c && c <= toByte(item[2])) {
                return !complement;
            }
            item += 2;
        } else if (toByte(*item) == c) {
            return !complement;
        }
    }
    return complement;
}

// Just past the single-character class at `item`. Pattern texts are Lua strings, so
// reading the byte at patternEnd (their terminating zero) is safe.
const char* classEnd(PatternMatch& match, const char* item)
{
    const char first = *item++;
    if (first == kEscape) {
        if (item >= match.patternEnd) {
            luaL_error(match.state, "malformed pattern (ends with '%%')");
        }
        return item + 1;
    }
    if (first == '[') {
        if (*item == '^') {
            ++item;
        }
        // The first member may be ']' itself.
        do {
            if (item >= match.patternEnd) {
                luaL_error(match.state, "malformed pattern (missing ']')");
            }
            // An escaped character is skipped unseen, so the "]" of "%]" does not end the set:
            // "[%]]" is one set holding "]".
            if (*item++ == kEscape && item < match.patternEnd) {
                ++item;
            }
        } while (*item != ']');
        return item + 1;
    }
    return item;
}

bool singleMatches(const PatternMatch& match, const char* at, const char* item, const char* itemEnd)
{
    // The end of the subject matches no item, not even ".", which is also what stops the repeat
    // loops.
    if (at >= match.subjectEnd) {
        return false;
    }
    const int c = toByte(*at);
    switch (*item) {
    case '.':
        return true;
    case kEscape:
        return inClass(c, toByte(item[1]));
    case '[':
        // itemEnd lies just past the "]", while inSet wants the "]" itself.
        return inSet(c, item, itemEnd - 1);
    default:
        return toByte(*item) == c;
    }
}

// Declared early because the helpers below and matchHere call each other.
const char* matchHere(PatternMatch& match, const char* at, const char* item);

// Greedy repeat: counts how many characters fit, then gives them back one at a time until the rest
// of the pattern matches. For "a*ab" on "aaab" the count is 3, the rest "ab" fails at offset 3,
// then matches at offset 2.
const char* longestFirst(PatternMatch& match, const char* at, const char* item, const char* itemEnd)
{
    std::ptrdiff_t count = 0;
    while (singleMatches(match, at + count, item, itemEnd)) {
        match.ticker.tick();
        ++count;
    }
    for (; count >= 0; --count) {
        if (const char* end = matchHere(match, at + count, itemEnd + 1)) {
            return end;
        }
    }
    return nullptr;
}

// Lazy repeat: tries the rest of the pattern first and takes one more character only when that
// fails. For "<.->" on "<a><b>" the rest ">" fails at offset 1 and matches at offset 2, giving
// "<a>".
const char* shortestFirst(PatternMatch& match, const char* at, const char* item, const char* itemEnd)
{
    for (;;) {
        if (const char* end = matchHere(match, at, itemEnd + 1)) {
            return end;
        }
        if (!singleMatches(match, at, item, itemEnd)) {
            return nullptr;
        }
        match.ticker.tick();
        ++at;
    }
}

const char* openCapture(PatternMatch& match, const char* at, const char* item, std::ptrdiff_t kind)
{
    if (match.level >= kMaxPatternCaptures) {
        luaL_error(match.state, "too many captures");
    }
    match.captures[match.level] = {at, kind};
    ++match.level;
    const char* end = matchHere(match, at, item);
    // Frees the slot on failure, so that another alternative tried by a caller numbers its
    // captures from the same level.
    if (end == nullptr) {
        --match.level;
    }
    return end;
}

const char* closeCapture(PatternMatch& match, const char* at, const char* item)
{
    // A ")" belongs to the innermost capture still open. In "((a)b)" the second ")" skips slot 1,
    // already closed, and closes slot 0. Position captures carry their own marker and are skipped
    // too.
    int open = match.level - 1;
    while (open >= 0 && match.captures[open].length != kCaptureOpen) {
        --open;
    }
    if (open < 0) {
        luaL_error(match.state, "invalid pattern capture");
    }
    match.captures[open].length = at - match.captures[open].start;
    const char* end = matchHere(match, at, item);
    // The slot is open again for the caller's next alternative, which may reach this ")" at
    // another place in the subject.
    if (end == nullptr) {
        match.captures[open].length = kCaptureOpen;
    }
    return end;
}

// %bxy: a run from x to its balancing y.
const char* matchBalanced(PatternMatch& match, const char* at, const char* item)
{
    if (item + 1 >= match.patternEnd) {
        luaL_error(match.state, "malformed pattern (missing arguments to '%%b')");
    }
    if (at >= match.subjectEnd || *at != item[0]) {
        return nullptr;
    }
    int open = 1;
    while (++at < match.subjectEnd) {
        match.ticker.tick();
        // The closer is tested before the opener, so "%b||" with equal delimiters ends at the
        // second one. For "%b()" on "(a(b)c)d" open runs 1, 2, 1, 0 and the result points at "d".
        if (*at == item[1]) {
            if (--open == 0) {
                return at + 1;
            }
        } else if (*at == item[0]) {
            ++open;
        }
    }
    return nullptr;
}

// %1 ... %9: the text of an earlier closed capture, again.
const char* matchBackReference(PatternMatch& match, const char* at, char digit)
{
    const int index = digit - '1';
    // "%0" gives index -1 and is refused here, as is a capture that has not been closed yet.
    if (index < 0 || index >= match.level || match.captures[index].length == kCaptureOpen) {
        luaL_error(match.state, "invalid capture index %%%d", index + 1);
    }
    const std::ptrdiff_t length = match.captures[index].length;
    // A position capture has a negative length and no text to repeat, so it simply does not match.
    // The remaining length is checked before memcmp reads the subject.
    if (length < 0 || match.subjectEnd - at < length ||
        std::memcmp(match.captures[index].start, at, static_cast<std::size_t>(length)) != 0) {
        return nullptr;
    }
    return at + length;
}

// The end of the match of the pattern from `item` on at `at`, or null.
const char* matchHere(PatternMatch& match, const char* at, const char* item)
{
    if (++match.depth > kMaxPatternDepth) {
        luaL_error(match.state, "pattern too complex");
    }
    match.ticker.tick();
    // A helper that returned null ends the loop here, so the cases below can rely on at being a
    // real position.
    while (at != nullptr && item < match.patternEnd) {
        if (*item == '(') {
            // openCapture has already matched everything after the parenthesis, so the loop must
            // stop instead of going on. The same holds for the other cases that end in break after
            // a helper.
            at = item[1] == ')' ? openCapture(match, at, item + 2, kCapturePosition)
                                : openCapture(match, at, item + 1, kCaptureOpen);
            break;
        }
        if (*item == ')') {
            at = closeCapture(match, at, item + 1);
            break;
        }
        // "$" is an anchor only as the last character; elsewhere it falls through and matches
        // itself.
        if (*item == '$' && item + 1 == match.patternEnd) {
            at = at == match.subjectEnd ? at : nullptr;
            break;
        }
        if (*item == kEscape && item[1] == 'b') {
            at = matchBalanced(match, at, item + 2);
            item += 4;
            continue;
        }
        if (*item == kEscape && item[1] == 'f') {
            item += 2;
            if (*item != '[') {
                luaL_error(match.state, "missing '[' after '%%f' in pattern");
            }
            const char* setEnd = classEnd(match, item);
            // The frontier uses up no characters, and both ends of the subject count as a zero
            // byte. "%f[%a]" on "a1b" matches at offset 0, where the byte before is 0, and at
            // offset 2, after the "1".
            const int before = at == match.subject ? 0 : toByte(at[-1]);
            const int current = at < match.subjectEnd ? toByte(*at) : 0;
            if (inSet(before, item, setEnd - 1) || !inSet(current, item, setEnd - 1)) {
                at = nullptr;
            }
            item = setEnd;
            continue;
        }
        if (*item == kEscape && std::isdigit(toByte(item[1])) != 0) {
            at = matchBackReference(match, at, item[1]);
            item += 2;
            continue;
        }
        const char* itemEnd = classEnd(match, item);
        // At the end of the pattern this reads the string's terminating zero, which is none of the
        // suffixes.
        const char suffix = *itemEnd;
        if (!singleMatches(match, at, item, itemEnd)) {
            // These suffixes allow zero repetitions, so the pattern goes on past them at the same
            // position; "+" or no suffix makes the match fail.
            if (suffix == '*' || suffix == '?' || suffix == '-') {
                item = itemEnd + 1;
                continue;
            }
            at = nullptr;
            break;
        }
        if (suffix == '?') {
            // Tries with the character taken first; if the rest fails, the loop goes on without
            // it.
            if (const char* end = matchHere(match, at + 1, itemEnd + 1)) {
                at = end;
                break;
            }
            item = itemEnd + 1;
            continue;
        }
        if (suffix == '+' || suffix == '*') {
            // For "+" the first character is already known to match, so the repeat starts after it
            // and may be empty.
            at = longestFirst(match, suffix == '+' ? at + 1 : at, item, itemEnd);
            break;
        }
        if (suffix == '-') {
            at = shortestFirst(match, at, item, itemEnd);
            break;
        }
        ++at;
        item = itemEnd;
    }
    --match.depth;
    return at;
}

// The captures are left unset because level is 0. A leading "^" must be removed by the caller, as
// matchHere would match it as an ordinary character.
void beginPatternMatch(PatternMatch& match, lua_State* state, const char* subject, std::size_t subjectLength,
                       const char* pattern, std::size_t patternLength)
{
    match.state = state;
    match.subject = subject;
    match.subjectEnd = subject + subjectLength;
    match.pattern = pattern;
    match.patternEnd = pattern + patternLength;
    match.depth = 0;
    match.level = 0;
    match.ticker = LuaWorkTicker{state};
}

// Index 0 without any captures stands for the whole match, so "%1" works in a replacement for a
// pattern that has none. Any other index at or above level is an error.
void pushCapture(PatternMatch& match, int index, const char* start, const char* end)
{
    if (index >= match.level) {
        if (index != 0) {
            luaL_error(match.state, "invalid capture index %%%d", index + 1);
        }
        lua_pushlstring(match.state, start, static_cast<std::size_t>(end - start));
        return;
    }
    const PatternCapture& capture = match.captures[index];
    if (capture.length == kCaptureOpen) {
        luaL_error(match.state, "unfinished capture");
    }
    if (capture.length == kCapturePosition) {
        lua_pushinteger(match.state, static_cast<lua_Integer>(capture.start - match.subject) + 1);
        return;
    }
    lua_pushlstring(match.state, capture.start, static_cast<std::size_t>(capture.length));
}

// The captures, or the whole match when the pattern has none (and `start` is given).
int pushCaptures(PatternMatch& match, const char* start, const char* end)
{
    // A null start asks for real captures only; string.find uses it because it has already pushed
    // the match's positions.
    const int count = match.level == 0 && start != nullptr ? 1 : match.level;
    luaL_checkstack(match.state, count, "too many captures");
    for (int i = 0; i < count; ++i) {
        pushCapture(match, i, start, end);
    }
    return count;
}

// A 1-based, possibly negative start position as an offset in [0, length + 1].
std::size_t startOffset(lua_Integer position, std::size_t length)
{
    // A positive position is not clamped to the subject, so callers compare the result with the
    // length.
    if (position > 0) {
        return static_cast<std::size_t>(position) - 1;
    }
    // Adding 1 before negating keeps the smallest integer from overflowing. With length 5,
    // position -2 gives offset 3, and -6 gives 5 >= 5, so it starts at 0.
    if (position == 0 || static_cast<std::size_t>(-(position + 1)) >= length) {
        return 0;
    }
    return length - static_cast<std::size_t>(-position);
}

const char* findPlain(const char* subject, std::size_t length, const char* text, std::size_t textLength)
{
    if (textLength == 0) {
        return subject;
    }
    if (textLength > length) {
        return nullptr;
    }
    const char* last = subject + (length - textLength);
    for (const char* at = subject; at <= last; ++at) {
        // Jumps to the next place where the first byte fits; last - at + 1 is the number of start
        // positions left.
        at = static_cast<const char*>(std::memchr(at, text[0], static_cast<std::size_t>(last - at) + 1));
        if (at == nullptr) {
            return nullptr;
        }
        if (std::memcmp(at + 1, text + 1, textLength - 1) == 0) {
            return at;
        }
    }
    return nullptr;
}

bool hasPatternSpecials(const char* pattern, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        // strchr would also find its own terminator, so a zero byte in the pattern has to be ruled
        // out first.
        if (pattern[i] != '\0' && std::strchr(kPatternSpecials, pattern[i]) != nullptr) {
            return true;
        }
    }
    return false;
}

// string.find (find = true) and string.match.
int findOrMatch(lua_State* state, bool find)
{
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &length);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    const std::size_t start = startOffset(luaL_optinteger(state, 3, 1), length);
    // A start equal to the length is still valid, since an empty match can succeed at the very
    // end.
    if (start > length) {
        luaL_pushfail(state);
        return 1;
    }
    if (find && (lua_toboolean(state, 4) != 0 || !hasPatternSpecials(pattern, patternLength))) {
        const char* found = findPlain(subject + start, length - start, pattern, patternLength);
        if (found == nullptr) {
            luaL_pushfail(state);
            return 1;
        }
        lua_pushinteger(state, static_cast<lua_Integer>(found - subject) + 1);
        // The end is 1-based and inclusive: "l" in "hello" is found at offset 2 and gives 3, 3. An
        // empty pattern gives an end one below its start.
        lua_pushinteger(state, static_cast<lua_Integer>(found - subject) + static_cast<lua_Integer>(patternLength));
        return 2;
    }
    PatternMatch match;
    const bool anchored = patternLength > 0 && *pattern == '^';
    beginPatternMatch(match, state, subject, length, pattern + (anchored ? 1 : 0), patternLength - (anchored ? 1 : 0));
    const char* at = subject + start;
    // The last try is at subjectEnd itself, so "abc" is tried at offsets 0 to 3. An anchored
    // pattern gets a single try at the start position, which need not be the beginning of the
    // subject.
    do {
        match.level = 0;
        match.depth = 0;
        if (const char* end = matchHere(match, at, match.pattern)) {
            if (!find) {
                return pushCaptures(match, at, end);
            }
            lua_pushinteger(state, static_cast<lua_Integer>(at - subject) + 1);
            lua_pushinteger(state, static_cast<lua_Integer>(end - subject));
            return pushCaptures(match, nullptr, nullptr) + 2;
        }
    } while (at++ < match.subjectEnd && !anchored);
    luaL_pushfail(state);
    return 1;
}

int boundedFind(lua_State* state)
{
    return findOrMatch(state, true);
}

int boundedMatch(lua_State* state)
{
    return findOrMatch(state, false);
}

// gmatch's iterator state, in a userdata (upvalue 3); the subject and the pattern are
// upvalues 1 and 2, so they stay alive with it.
struct GmatchState {
    std::size_t next;      // offset to try next
    std::ptrdiff_t last;   // end offset of the last match, -1 before the first
};

int gmatchStep(lua_State* state)
{
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = lua_tolstring(state, lua_upvalueindex(1), &length);
    const char* pattern = lua_tolstring(state, lua_upvalueindex(2), &patternLength);
    auto& iteration = *static_cast<GmatchState*>(lua_touserdata(state, lua_upvalueindex(3)));
    PatternMatch match;
    // The pattern is passed whole, so "^" is not an anchor in gmatch and matches a literal "^".
    beginPatternMatch(match, state, subject, length, pattern, patternLength);
    for (const char* at = subject + iteration.next; at <= match.subjectEnd; ++at) {
        match.level = 0;
        match.depth = 0;
        const char* end = matchHere(match, at, pattern);
        // Refuses an empty match right where the previous one ended. "%a*" on "abc" yields "abc",
        // then finds only an empty match at offset 3, equal to last, and stops.
        if (end != nullptr && end - subject != iteration.last) {
            iteration.next = static_cast<std::size_t>(end - subject);
            iteration.last = end - subject;
            return pushCaptures(match, at, end);
        }
    }
    // Puts the next start past the end, so further calls finish at once.
    iteration.next = length + 1;
    return 0;
}

int boundedGmatch(lua_State* state)
{
    std::size_t length = 0;
    luaL_checklstring(state, 1, &length);
    luaL_checkstring(state, 2);
    std::size_t start = startOffset(luaL_optinteger(state, 3, 1), length);
    if (start > length) {
        start = length + 1;
    }
    // Drops the optional start position, so the userdata becomes the third value and the upvalues
    // get the order gmatchStep reads. The argument checks above have already turned numbers into
    // strings in place.
    lua_settop(state, 2);
    auto* iteration = static_cast<GmatchState*>(lua_newuserdatauv(state, sizeof(GmatchState), 0));
    iteration->next = start;
    iteration->last = -1;
    lua_pushcclosure(state, gmatchStep, 3);
    return 1;
}

// A replacement text: "%0" the whole match, "%1" ... "%9" the captures, "%%" a "%".
void addReplacementText(PatternMatch& match, luaL_Buffer& buffer, const char* start, const char* end)
{
    lua_State* state = match.state;
    std::size_t length = 0;
    const char* text = lua_tolstring(state, 3, &length);
    const char* textEnd = text + length;
    for (const char* at = text; at < textEnd; ++at) {
        match.ticker.tick();
        if (*at != kEscape) {
            luaL_addchar(&buffer, *at);
            continue;
        }
        ++at;
        if (at < textEnd && *at == kEscape) {
            luaL_addchar(&buffer, kEscape);
        } else if (at < textEnd && *at == '0') {
            luaL_addlstring(&buffer, start, static_cast<std::size_t>(end - start));
        } else if (at < textEnd && std::isdigit(toByte(*at)) != 0) {
            pushCapture(match, *at - '1', start, end);
            // A position capture is an integer, so it is converted to text. The unconverted value
            // is then removed, because luaL_addvalue takes only the top value and the buffer needs
            // the stack balanced.
            luaL_tolstring(state, -1, nullptr);
            lua_remove(state, -2);
            luaL_addvalue(&buffer);
        } else {
            // Reached for a "%" before any other character and for one that ends the text.
            luaL_error(state, "invalid use of '%c' in replacement string", kEscape);
        }
    }
}

// Adds the replacement of one match; false when the match stays as it was.
bool addReplacement(PatternMatch& match, luaL_Buffer& buffer, const char* start, const char* end, int replacementType)
{
    lua_State* state = match.state;
    if (replacementType == LUA_TSTRING || replacementType == LUA_TNUMBER) {
        addReplacementText(match, buffer, start, end);
        return true;
    }
    if (replacementType == LUA_TFUNCTION) {
        lua_pushvalue(state, 3);
        const int count = pushCaptures(match, start, end);
        lua_call(state, count, 1);
    } else {
        // A table is looked up with the first capture, or with the whole match when there are
        // none.
        pushCapture(match, 0, start, end);
        lua_gettable(state, 3);
    }
    // nil or false keeps the matched text.
    if (lua_toboolean(state, -1) == 0) {
        lua_pop(state, 1);
        luaL_addlstring(&buffer, start, static_cast<std::size_t>(end - start));
        return false;
    }
    if (lua_isstring(state, -1) == 0) {
        return luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1)) != 0;
    }
    luaL_addvalue(&buffer);
    return true;
}

int boundedGsub(lua_State* state)
{
    std::size_t length = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &length);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    const int replacementType = lua_type(state, 3);
    // By default there is room for an empty match before every character and at the end: replacing
    // "" by "-" in "abc" makes 4 replacements and gives "-a-b-c-".
    const lua_Integer most = luaL_optinteger(state, 4, static_cast<lua_Integer>(length) + 1);
    luaL_argexpected(state,
                     replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                         replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                     3, "string/function/table");
    const bool anchored = patternLength > 0 && *pattern == '^';
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    PatternMatch match;
    beginPatternMatch(match, state, subject, length, pattern + (anchored ? 1 : 0), patternLength - (anchored ? 1 : 0));
    const char* at = subject;
    const char* lastEnd = nullptr;
    lua_Integer count = 0;
    bool changed = false;
    while (count < most) {
        match.level = 0;
        match.depth = 0;
        const char* end = matchHere(match, at, match.pattern);
        // lastEnd keeps an empty match from being replaced twice at one place; the next character
        // is copied instead, so the loop always advances.
        if (end != nullptr && end != lastEnd) {
            ++count;
            // The call stands to the left of ||, so each replacement is added even once changed is
            // true.
            changed = addReplacement(match, buffer, at, end, replacementType) || changed;
            at = lastEnd = end;
        } else if (at < match.subjectEnd) {
            luaL_addchar(&buffer, *at++);
        } else {
            break;
        }
        if (anchored) {
            break;
        }
    }
    if (!changed) {
        lua_pushvalue(state, 1);
    } else {
        // Copies what follows the last position handled, which remains when the limit or the
        // anchor ended the loop.
        luaL_addlstring(&buffer, at, static_cast<std::size_t>(match.subjectEnd - at));
        luaL_pushresult(&buffer);
    }
    lua_pushinteger(state, count);
    return 2;
}

} // namespace

// The string library must be open already. Its table also serves method calls on strings, so
// s:find(...) reaches these functions too.
void replaceLuaPatternFunctions(lua_State* state)
{
    lua_getglobal(state, LUA_STRLIBNAME);
    const luaL_Reg functions[] = {
        {"find", boundedFind}, {"match", boundedMatch}, {"gmatch", boundedGmatch},
        {"gsub", boundedGsub}, {nullptr, nullptr},
    };
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}

} // namespace orvane
