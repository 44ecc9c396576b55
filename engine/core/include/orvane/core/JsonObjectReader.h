#pragma once

// Reading the engine's JSON documents: a file read, parsed and checked to be an
// object in one call, and the members of an object read into typed values.
//
// Formats differ in how forgiving they are, so each read takes the format's rule
// instead of the reader guessing: whether a member of the wrong type fails the
// document, keeps the target's value or resets it, and which JSON numbers count as
// whole numbers. An absent member always keeps the target's value.
//
// Nothing here throws for bad input. A reader only reads the object it was given;
// several threads may use separate readers.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>
#include <orvane/core/FunctionRef.h>

namespace orvane {

// The step at which reading a JSON file failed, so that each format words it its way.
enum class JsonFileFault : std::uint8_t {
    Unreadable, // the file could not be read; the error is the file system's
    NotJson,    // the text is not JSON (or nests too deep); the error is parseJson's
    NotObject,  // the document is not an object: "not a JSON object"
};

struct JsonFileError {
    JsonFileFault fault = JsonFileFault::Unreadable;
    Error error;
};

template <typename T>
using JsonFileResult = std::expected<T, JsonFileError>;

// The whole file parsed with parseJson.
ORVANE_CORE_API JsonFileResult<nlohmann::json> readJsonFile(const std::filesystem::path& file);

// The same, for documents that must be an object.
ORVANE_CORE_API JsonFileResult<nlohmann::json> readJsonObjectFile(const std::filesystem::path& file);

// What a format does with a value outside the range of a whole number.
enum class JsonOutOfRange : std::uint8_t {
    Refuse,
    Clamp,          // brought to the nearer end of the range
    KeepLow32Bits,  // a JSON integer keeps its low 32 bits as a signed value
};

// Which JSON values a format reads as a whole number.
struct JsonWholeRule {
    bool fractions = false; // floating numbers count, truncated toward zero
    bool booleans = false;  // true and false count as 1 and 0
    JsonOutOfRange outOfRange = JsonOutOfRange::Refuse;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t highest = std::numeric_limits<std::int64_t>::max();
};

enum class JsonWholeOutcome : std::uint8_t {
    Read,
    WrongType,  // not a number the rule accepts
    OutOfRange, // a number the rule accepts, beyond its range
};

struct JsonWholeNumber {
    JsonWholeOutcome outcome = JsonWholeOutcome::WrongType;
    std::int64_t value = 0; // set when read
};

ORVANE_CORE_API JsonWholeNumber readJsonWholeNumber(const nlohmann::json& value, const JsonWholeRule& rule);

// The value when the rule reads it; nothing otherwise.
ORVANE_CORE_API std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value, const JsonWholeRule& rule);

// Members of documents and peer messages whose reader reports no error of its own
// but drops or ignores what it cannot use: each gives the member's value, the
// fallback when the member is absent (or the value is not an object), and nothing
// when the member has another JSON type.
//
// A whole number is what the rule reads (anything else counts as another type); an
// int is a JSON integer within the signed 32-bit range; a count a JSON integer from 0
// to 2^64 - 1; a number any JSON number; a bool and a text only themselves. A
// floating-point value is never an int or a count. A text is a view into the value.
ORVANE_CORE_API std::optional<std::int64_t> jsonWholeMember(const nlohmann::json& object, std::string_view key,
                                                            const JsonWholeRule& rule, std::int64_t fallback = 0);
ORVANE_CORE_API std::optional<std::int32_t> jsonIntMember(const nlohmann::json& object, std::string_view key,
                                                          std::int32_t fallback = 0);
ORVANE_CORE_API std::optional<std::uint64_t> jsonCountMember(const nlohmann::json& object, std::string_view key,
                                                             std::uint64_t fallback = 0);
ORVANE_CORE_API std::optional<double> jsonNumberMember(const nlohmann::json& object, std::string_view key,
                                                       double fallback = 0.0);
ORVANE_CORE_API std::optional<bool> jsonBoolMember(const nlohmann::json& object, std::string_view key,
                                                   bool fallback = false);
ORVANE_CORE_API std::optional<std::string_view> jsonTextMember(const nlohmann::json& object, std::string_view key,
                                                               std::string_view fallback = {});

// What a read does with a member of the wrong type.
enum class JsonMismatch : std::uint8_t {
    Fail,  // the reader's error is set and every later read does nothing
    Keep,  // the target keeps its value
    Reset, // the target becomes zero, false or empty
};

// Which numbers a format takes as a float member.
enum class JsonFloatRule : std::uint8_t {
    Any,    // every JSON number, narrowed (beyond float's range: an infinity)
    Finite, // only those that are finite as floats ("a finite number")
};

// How the error names a member: prefix, the key in quotes, suffix, then
// " must be " and what the member must be ("a number", "a string", "true or
// false", "an array", "[x, y, z]"). With the defaults: "'metallic' must be a number".
struct JsonMemberWording {
    std::string prefix;
    char quote = '\'';
    std::string suffix;
};

// Reads the members of one object; the first member that fails under
// JsonMismatch::Fail decides the error. A value that is not an object has no members.
class ORVANE_CORE_API JsonObjectReader {
public:
    explicit JsonObjectReader(const nlohmann::json& object, JsonMemberWording wording = {});

    // The member's value, or null when absent (or once the reader has failed).
    const nlohmann::json* find(const char* key) const;

    // Each returns true when the member was present and read into the target.
    bool number(const char* key, float& target, JsonFloatRule rule = JsonFloatRule::Any,
                JsonMismatch onMismatch = JsonMismatch::Fail);
    // An array of exactly target.size() numbers.
    bool floats(const char* key, std::span<float> target, JsonMismatch onMismatch = JsonMismatch::Fail);
    // A number is the wrong type ("a number") when the rule does not read it.
    bool whole(const char* key, std::int64_t& target, const JsonWholeRule& rule,
               JsonMismatch onMismatch = JsonMismatch::Fail);
    bool whole(const char* key, std::int32_t& target, const JsonWholeRule& rule,
               JsonMismatch onMismatch = JsonMismatch::Fail);
    bool boolean(const char* key, bool& target, JsonMismatch onMismatch = JsonMismatch::Fail);
    bool text(const char* key, std::string& target, JsonMismatch onMismatch = JsonMismatch::Fail);

    // The member when it is an array; null when absent, and when of another type
    // (failing under JsonMismatch::Fail: "an array").
    const nlohmann::json* array(const char* key, JsonMismatch onMismatch = JsonMismatch::Fail);

    const std::optional<Error>& error() const { return error_; }

private:
    // Hands a present member to `read`, which takes it into the target or refuses it.
    bool take(const char* key, std::string_view expected, JsonMismatch onMismatch,
              FunctionRef<bool(const nlohmann::json&)> read, FunctionRef<void()> reset);

    const nlohmann::json& object_;
    JsonMemberWording wording_;
    std::optional<Error> error_;
};

} // namespace orvane
