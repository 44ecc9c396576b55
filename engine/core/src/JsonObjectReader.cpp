/*
 * Turns parsed JSON members into typed C++ values and keeps a missing member apart from an
 * unusable one. The free functions return the fallback for a missing key and nullopt for a value
 * of the wrong kind. JsonObjectReader instead writes into caller variables: each typed method
 * hands take() one function that reads and one that resets, and take() applies the mismatch
 * policy. The first failure is stored in error_, after which find() reports every key as missing,
 * so a run of reads can be checked once at the end.
 */
#include <orvane/core/JsonObjectReader.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// 2^63: the first double beyond the signed 64-bit range; -2^63 is its lowest value.
constexpr double kInt64Limit = 9223372036854775808.0;

// With a range of 0 to 255, the value 300 becomes 255 under Clamp and is reported as OutOfRange
// otherwise. KeepLow32Bits has no wrapping here, so callers that want it must wrap before they
// call.
JsonWholeNumber fitRange(std::int64_t value, const JsonWholeRule& rule)
{
    if (value >= rule.lowest && value <= rule.highest) {
        return {JsonWholeOutcome::Read, value};
    }
    if (rule.outOfRange == JsonOutOfRange::Clamp) {
        return {JsonWholeOutcome::Read, value < rule.lowest ? rule.lowest : rule.highest};
    }
    return {JsonWholeOutcome::OutOfRange, 0};
}

std::int64_t low32Bits(std::uint64_t value)
{
    // The step through unsigned 32 bits drops the high half, and the signed cast then reinterprets
    // the rest: 4294967295 becomes -1, and 4294967301 becomes 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Handles numbers that no std::int64_t can hold, where only the sign is left to choose the limit.
// Every policy except Clamp refuses them.
JsonWholeNumber beyondInt64(bool negative, const JsonWholeRule& rule)
{
    if (rule.outOfRange == JsonOutOfRange::Clamp) {
        return {JsonWholeOutcome::Read, negative ? rule.lowest : rule.highest};
    }
    return {JsonWholeOutcome::OutOfRange, 0};
}

// Builds the expected shape for error messages: a count of 3 gives "[x, y, z]", and places past
// the fourth are all written as "n", so 5 gives "[x, y, z, w, n]".
std::string arrayShape(std::size_t count)
{
    static constexpr const char* kNames[] = {"x", "y", "z", "w"};
    std::string shape = "[";
    for (std::size_t i = 0; i < count; ++i) {
        shape += i > 0 ? ", " : "";
        shape += i < std::size(kNames) ? kNames[i] : "n";
    }
    return shape + "]";
}

} // namespace

// The fault tells the two stages apart: Unreadable when no text could be loaded, NotJson when
// parseJson refused it, which includes text nested too deeply.
JsonFileResult<Json> readJsonFile(const std::filesystem::path& file)
{
    Result<std::string> text = fs::readTextFile(file);
    if (!text) {
        return std::unexpected(JsonFileError{JsonFileFault::Unreadable, std::move(text.error())});
    }
    Result<Json> document = parseJson(*text);
    if (!document) {
        return std::unexpected(JsonFileError{JsonFileFault::NotJson, std::move(document.error())});
    }
    return std::move(*document);
}

JsonFileResult<Json> readJsonObjectFile(const std::filesystem::path& file)
{
    JsonFileResult<Json> document = readJsonFile(file);
    // The document is tested first because an earlier fault has no value to inspect; that fault is
    // passed on unchanged.
    if (document && !document->is_object()) {
        return std::unexpected(JsonFileError{JsonFileFault::NotObject, Error{"not a JSON object"}});
    }
    return document;
}

JsonWholeNumber readJsonWholeNumber(const Json& value, const JsonWholeRule& rule)
{
    // Booleans count as 1 or 0 only when the rule allows it, and the range still applies to them.
    if (value.is_boolean()) {
        return rule.booleans ? fitRange(value.get<bool>() ? 1 : 0, rule) : JsonWholeNumber{};
    }
    // The unsigned test must precede is_number_integer(), which is true for unsigned values as
    // well; reading a large one as signed would turn it negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Wrapping comes before any range test, so lowest and highest play no part for integers
        // under this policy.
        if (rule.outOfRange == JsonOutOfRange::KeepLow32Bits) {
            return {JsonWholeOutcome::Read, low32Bits(number)};
        }
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return beyondInt64(false, rule);
        }
        return fitRange(static_cast<std::int64_t>(number), rule);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (rule.outOfRange == JsonOutOfRange::KeepLow32Bits) {
            return {JsonWholeOutcome::Read, low32Bits(static_cast<std::uint64_t>(number))};
        }
        return fitRange(number, rule);
    }
    if (value.is_number_float() && rule.fractions) {
        const double truncated = std::trunc(value.get<double>());
        // NaN fails every comparison, so it would slip past the limit test below and reach an
        // undefined conversion to an integer.
        if (std::isnan(truncated)) {
            return {};
        }
        // The two ends differ because -2^63 fits in the type and 2^63 does not. Infinities end
        // here too. Truncation has already happened, so 3.9 goes on as 3 and -3.9 as -3.
        if (truncated < -kInt64Limit || truncated >= kInt64Limit) {
            return beyondInt64(truncated < 0.0, rule);
        }
        // Only integers wrap: a fraction beyond the range is refused.
        JsonWholeRule range = rule;
        if (range.outOfRange == JsonOutOfRange::KeepLow32Bits) {
            range.outOfRange = JsonOutOfRange::Refuse;
        }
        return fitRange(static_cast<std::int64_t>(truncated), range);
    }
    return {};
}

// Folds every outcome other than Read into nullopt, for callers that need not know why a number
// was refused.
std::optional<std::int64_t> jsonWholeNumber(const Json& value, const JsonWholeRule& rule)
{
    const JsonWholeNumber number = readJsonWholeNumber(value, rule);
    return number.outcome == JsonWholeOutcome::Read ? std::optional<std::int64_t>(number.value) : std::nullopt;
}

std::optional<std::int64_t> jsonWholeMember(const Json& object, std::string_view key, const JsonWholeRule& rule,
                                            std::int64_t fallback)
{
    const Json* member = jsonMember(object, key);
    // The fallback is returned as given, without a check against the rule. A value that is present
    // but refused yields nullopt, not the fallback.
    return member != nullptr ? jsonWholeNumber(*member, rule) : fallback;
}

std::optional<std::int32_t> jsonIntMember(const Json& object, std::string_view key, std::int32_t fallback)
{
    const JsonWholeRule rule{.lowest = std::numeric_limits<std::int32_t>::min(),
                             .highest = std::numeric_limits<std::int32_t>::max()};
    const std::optional<std::int64_t> value = jsonWholeMember(object, key, rule, fallback);
    // The narrowing loses nothing: the rule's limits are those of std::int32_t and the fallback
    // already has that type.
    return value ? std::optional(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<std::uint64_t> jsonCountMember(const Json& object, std::string_view key, std::uint64_t fallback)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr) {
        return fallback;
    }
    // Unsigned values are taken directly so that counts above the signed 64-bit maximum survive.
    // The signed branch below accepts a non-negative integer stored as signed and leaves negatives
    // and fractions to nullopt.
    if (member->is_number_unsigned()) {
        return member->get<std::uint64_t>();
    }
    if (member->is_number_integer() && member->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(member->get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<double> jsonNumberMember(const Json& object, std::string_view key, double fallback)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr) {
        return fallback;
    }
    // Integers are accepted as well; those beyond 2^53 may be rounded by the conversion to double.
    return member->is_number() ? std::optional(member->get<double>()) : std::nullopt;
}

std::optional<bool> jsonBoolMember(const Json& object, std::string_view key, bool fallback)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr) {
        return fallback;
    }
    return member->is_boolean() ? std::optional(member->get<bool>()) : std::nullopt;
}

std::optional<std::string_view> jsonTextMember(const Json& object, std::string_view key, std::string_view fallback)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->is_string()) {
        return std::nullopt;
    }
    // The view points into the string held by the JSON value, so it is valid only while that
    // member exists unchanged.
    return std::string_view(member->get_ref<const std::string&>());
}

JsonObjectReader::JsonObjectReader(const Json& object, JsonMemberWording wording)
    : object_(object),
      wording_(std::move(wording))
{
}

const Json* JsonObjectReader::find(const char* key) const
{
    return error_ ? nullptr : jsonMember(object_, key);
}

// Returns true only when read() accepted the value. A missing key returns false and leaves both
// target and error alone, whatever the policy. On a mismatch, Reset clears the target, Fail
// records the error, and any other policy keeps the target as it was.
bool JsonObjectReader::take(const char* key, std::string_view expected, JsonMismatch onMismatch,
                            FunctionRef<bool(const Json&)> read, FunctionRef<void()> reset)
{
    const Json* value = find(key);
    if (value == nullptr) {
        return false;
    }
    if (read(*value)) {
        return true;
    }
    if (onMismatch == JsonMismatch::Reset) {
        reset();
    } else if (onMismatch == JsonMismatch::Fail) {
        // With an empty prefix and suffix and a single quote mark as the quote, key "size" gives:
        // 'size' must be a number.
        error_ = Error{wording_.prefix + wording_.quote + key + wording_.quote + wording_.suffix + " must be " +
                       std::string(expected)};
    }
    return false;
}

bool JsonObjectReader::number(const char* key, float& target, JsonFloatRule rule, JsonMismatch onMismatch)
{
    const bool finite = rule == JsonFloatRule::Finite;
    return take(
        key, finite ? "a finite number" : "a number", onMismatch,
        [&](const Json& value) {
            const std::optional<float> number = readJsonFloat(value);
            // readJsonFloat() turns 1e39 into infinity, so an oversized number is refused under
            // Finite and stored as infinity otherwise.
            if (!number || (finite && !std::isfinite(*number))) {
                return false;
            }
            target = *number;
            return true;
        },
        [&] { target = 0.0f; });
}

// The span's length is the required element count. A mismatch never leaves it half filled, because
// readJsonFloats() writes only after every element has been read.
bool JsonObjectReader::floats(const char* key, std::span<float> target, JsonMismatch onMismatch)
{
    return take(
        key, arrayShape(target.size()), onMismatch, [&](const Json& value) { return readJsonFloats(value, target); },
        [&] { std::ranges::fill(target, 0.0f); });
}

bool JsonObjectReader::whole(const char* key, std::int64_t& target, const JsonWholeRule& rule, JsonMismatch onMismatch)
{
    return take(
        key, "a number", onMismatch,
        [&](const Json& value) {
            const std::optional<std::int64_t> number = jsonWholeNumber(value, rule);
            if (number) {
                target = *number;
            }
            return number.has_value();
        },
        [&] { target = 0; });
}

bool JsonObjectReader::whole(const char* key, std::int32_t& target, const JsonWholeRule& rule, JsonMismatch onMismatch)
{
    // Tightens the caller's range to what 32 bits hold, so the wide overload clamps or refuses at
    // the narrower limit and the cast back is lossless. Wrapped values fit already.
    JsonWholeRule narrow = rule;
    narrow.lowest = std::max<std::int64_t>(rule.lowest, std::numeric_limits<std::int32_t>::min());
    narrow.highest = std::min<std::int64_t>(rule.highest, std::numeric_limits<std::int32_t>::max());
    // Starting from the current target means a missing or ignored member writes the same value
    // back.
    std::int64_t wide = target;
    const bool read = whole(key, wide, narrow, onMismatch);
    target = static_cast<std::int32_t>(wide);
    return read;
}

bool JsonObjectReader::boolean(const char* key, bool& target, JsonMismatch onMismatch)
{
    return take(
        key, "true or false", onMismatch,
        [&](const Json& value) {
            if (!value.is_boolean()) {
                return false;
            }
            target = value.get<bool>();
            return true;
        },
        [&] { target = false; });
}

bool JsonObjectReader::text(const char* key, std::string& target, JsonMismatch onMismatch)
{
    return take(
        key, "a string", onMismatch,
        [&](const Json& value) {
            if (!value.is_string()) {
                return false;
            }
            target = value.get_ref<const std::string&>();
            return true;
        },
        [&] { target.clear(); });
}

const Json* JsonObjectReader::array(const char* key, JsonMismatch onMismatch)
{
    const Json* found = nullptr;
    take(
        key, "an array", onMismatch,
        [&](const Json& value) {
            // The pointer leaves through the captured variable because take() itself reports only
            // success. The result is null for a missing key, a wrong type or an earlier error.
            found = value.is_array() ? &value : nullptr;
            return found != nullptr;
        },
        [] {});
    return found;
}

} // namespace orvane
