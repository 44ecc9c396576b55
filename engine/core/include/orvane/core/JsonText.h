#pragma once

// The engine's JSON text conventions, shared by every document it reads and
// writes (materials, scenes, prefabs, timelines, patches, projects):
//
// - Reading is strict: no comments, no exceptions, UTF-8 checked, and nesting is
//   bounded by kMaxJsonDepth, so that the JSON library's recursive copies,
//   comparisons and printing stay far from the stack's limit on outside input.
// - Writing indents by 2 spaces (or prints compactly), keeps the library's sorted
//   object keys, leaves non-ASCII characters as UTF-8 and prints every number in
//   the shortest form that reads back exactly; whole floating values keep ".0".
// - A 32-bit float is written widened to double; a value that is not finite is
//   written as null, since JSON has no infinities or NaN.
//
// No function here throws for bad input; failures are error results. All functions
// are thread-safe. Callers include <nlohmann/json.hpp> themselves to use the values.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane {

// Arrays and objects nested deeper than this are refused by parseJson and writeJson.
inline constexpr std::size_t kMaxJsonDepth = 256;

enum class JsonLayout {
    Indented, // 2 spaces per level, one member or element per line
    Compact,  // no whitespace at all
};

enum class InvalidUtf8 {
    Refuse,  // writing fails with an error
    Replace, // each bad byte sequence is written as U+FFFD
};

// True when the arrays and objects of a JSON text nest at most maxDepth deep (an
// empty text too), found in one pass without parsing: brackets inside strings (also
// after escaped quotes) do not count, and a closing bracket with nothing open counts
// as none. Checked before a parser, it bounds how deep that parser goes.
ORVANE_CORE_API bool jsonTextNestingWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Parses a whole text. Fails with "not valid JSON", or with "JSON nested deeper
// than {} levels" when arrays and objects nest beyond kMaxJsonDepth.
ORVANE_CORE_API Result<nlohmann::json> parseJson(std::string_view text);

// The text of a value, without a final line feed. Fails when a string or key is not
// valid UTF-8 under InvalidUtf8::Refuse ("text is not valid UTF-8"), and for values
// nested beyond kMaxJsonDepth.
ORVANE_CORE_API Result<std::string> writeJson(const nlohmann::json& value, JsonLayout layout = JsonLayout::Indented,
                                              InvalidUtf8 invalid = InvalidUtf8::Refuse);

// True when no array or object in the value nests deeper than maxDepth levels (a
// scalar has depth 0, [] depth 1). Walks iteratively.
ORVANE_CORE_API bool jsonDepthWithin(const nlohmann::json& value, std::size_t maxDepth = kMaxJsonDepth);

// The member's value; null when the value is not an object or has no such key.
ORVANE_CORE_API const nlohmann::json* jsonMember(const nlohmann::json& object, std::string_view key);

// The float widened to double, or null when it is not finite.
ORVANE_CORE_API nlohmann::json jsonFloat(float value);

// An array of the floats, each as jsonFloat writes it.
ORVANE_CORE_API nlohmann::json jsonFloats(std::span<const float> values);

// Any JSON number narrowed to float (beyond float's range: an infinity of its
// sign); nothing for every other JSON type.
ORVANE_CORE_API std::optional<float> readJsonFloat(const nlohmann::json& value);

// Fills `out` from an array of exactly out.size() JSON numbers and returns true;
// returns false and leaves `out` unchanged for anything else.
ORVANE_CORE_API bool readJsonFloats(const nlohmann::json& value, std::span<float> out);

} // namespace orvane
