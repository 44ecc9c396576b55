/*
 * Reads one typed member of a message with three outcomes: an absent key gives the caller's
 * fallback, a fitting value is returned, and a value that is present but wrong gives nullopt. A
 * caller can thus tell a missing member from a malformed one and must check the result before
 * using it.
 */
#include <orvane/collab/MessageMembers.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>

namespace orvane::collab {

std::optional<std::int32_t> intMember(const nlohmann::json& message, std::string_view key, std::int32_t fallback)
{
    const nlohmann::json* member = jsonMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    // The bounds are the int32 range; the narrowing cast below relies on them.
    JsonWholeRule rule;
    rule.lowest = std::numeric_limits<std::int32_t>::min();
    rule.highest = std::numeric_limits<std::int32_t>::max();
    const auto value = jsonWholeNumber(*member, rule);
    return value ? std::optional(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<std::uint64_t> u64Member(const nlohmann::json& message, std::string_view key, std::uint64_t fallback)
{
    const nlohmann::json* member = jsonMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    if (member->is_number_unsigned()) {
        return member->get<std::uint64_t>();
    }
    // The parser stores 5 as unsigned, but a json value built from a signed int stays signed, so
    // both forms are accepted; -1 and 5.0 end as nullopt.
    if (member->is_number_integer() && member->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(member->get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<double> numberMember(const nlohmann::json& message, std::string_view key, double fallback)
{
    const nlohmann::json* member = jsonMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    // Integers count as numbers too: 3 reads as 3.0.
    return member->is_number() ? std::optional(member->get<double>()) : std::nullopt;
}

std::optional<bool> boolMember(const nlohmann::json& message, std::string_view key, bool fallback)
{
    const nlohmann::json* member = jsonMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    return member->is_boolean() ? std::optional(member->get<bool>()) : std::nullopt;
}

std::optional<QString> stringMember(const nlohmann::json& message, std::string_view key, const QString& fallback)
{
    const nlohmann::json* member = jsonMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->is_string()) {
        return std::nullopt;
    }
    // Passing the size keeps text that follows an embedded NUL.
    const std::string& text = member->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace orvane::collab
