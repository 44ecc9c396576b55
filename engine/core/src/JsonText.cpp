/*
 * Parses and prints JSON under a nesting limit, and converts between JSON numbers and floats.
 * Depth is measured by loops rather than recursion, on the raw text before parsing and on the
 * value tree before printing, so neither check can exhaust the call stack. Failures come back as
 * results instead of exceptions.
 */
#include <orvane/core/JsonText.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using Json = nlohmann::json;

} // namespace

// Counts open brackets in one pass and ignores those inside strings. "[[1]]" reaches depth 2, so a
// limit of 1 refuses it. Whether brackets match is left to the parser.
bool jsonTextNestingWithin(std::string_view text, std::size_t maxDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth) {
                return false;
            }
            break;
        case ']':
        case '}':
            // Stays at zero on surplus closing brackets, since the unsigned counter would
            // otherwise wrap to a huge depth.
            depth = depth > 0 ? depth - 1 : 0;
            break;
        default:
            break;
        }
    }
    return true;
}

Result<Json> parseJson(std::string_view text)
{
    if (!jsonTextNestingWithin(text)) {
        return makeError("JSON nested deeper than {} levels", kMaxJsonDepth);
    }
    // With exceptions off, malformed text yields a discarded value, which must be tested before
    // use.
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (value.is_discarded()) {
        return makeError("not valid JSON");
    }
    return value;
}

Result<std::string> writeJson(const Json& value, JsonLayout layout, InvalidUtf8 invalid)
{
    // The library prints recursively.
    if (!jsonDepthWithin(value)) {
        return makeError("JSON nested deeper than {} levels", kMaxJsonDepth);
    }
    // An indent of -1 makes the library print everything on one line.
    const int indent = layout == JsonLayout::Indented ? 2 : -1;
    if (invalid == InvalidUtf8::Replace) {
        return value.dump(indent, ' ', false, Json::error_handler_t::replace);
    }
    // The strict handler throws on invalid UTF-8 even though parsing was set not to throw, so the
    // exception is turned into an error here.
    try {
        return value.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error&) {
        return makeError("text is not valid UTF-8");
    }
}

bool jsonDepthWithin(const Json& value, std::size_t maxDepth)
{
    // Each entry pairs a container with the number of containers around it. For [[1]] the outer
    // array has 0 and the inner 1, which gives the same depth of 2 as the text scan.
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) {
            continue;
        }
        if (depth + 1 > maxDepth) {
            return false;
        }
        for (const Json& element : *current) {
            if (element.is_structured()) {
                pending.emplace_back(&element, depth + 1);
            }
        }
    }
    return true;
}

// A non-object is treated like an object without the key. The pointer refers into the object and
// is not owned by the caller.
const Json* jsonMember(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

Json jsonFloat(float value)
{
    // JSON has no infinity or NaN, so these are written as null, which readJsonFloat() does not
    // accept as a number.
    if (!std::isfinite(value)) {
        return nullptr;
    }
    return static_cast<double>(value);
}

Json jsonFloats(std::span<const float> values)
{
    Json array = Json::array();
    for (const float value : values) {
        array.push_back(jsonFloat(value));
    }
    return array;
}

std::optional<float> readJsonFloat(const Json& value)
{
    if (!value.is_number()) {
        return std::nullopt;
    }
    // Beyond float's range the value becomes an infinity of its sign, as the
    // hardware would round it, without an out-of-range conversion.
    const double number = value.get<double>();
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (number > kLargest) {
        return std::numeric_limits<float>::infinity();
    }
    if (number < -kLargest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(number);
}

bool readJsonFloats(const Json& value, std::span<float> out)
{
    if (!value.is_array() || value.size() != out.size()) {
        return false;
    }
    // Elements are collected apart first, so a bad one late in the array leaves the output
    // untouched.
    std::vector<float> read;
    read.reserve(out.size());
    for (const Json& element : value) {
        const std::optional<float> number = readJsonFloat(element);
        if (!number) {
            return false;
        }
        read.push_back(*number);
    }
    std::copy(read.begin(), read.end(), out.begin());
    return true;
}

} // namespace orvane
