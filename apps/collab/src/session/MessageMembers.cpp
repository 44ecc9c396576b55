#include <orvane/collab/MessageMembers.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::collab {
namespace {

// The member, or null when it is missing or the message is not an object.
const nlohmann::json* findMember(const nlohmann::json& message, std::string_view key)
{
    if (!message.is_object()) {
        return nullptr;
    }
    const auto found = message.find(key);
    return found == message.end() ? nullptr : &*found;
}

} // namespace

std::optional<std::int32_t> intMember(const nlohmann::json& message, std::string_view key, std::int32_t fallback)
{
    const nlohmann::json* member = findMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(kMax) ? std::optional(static_cast<std::int32_t>(value))
                                                         : std::nullopt;
    }
    if (member->is_number_integer()) {
        const auto value = member->get<std::int64_t>();
        return value >= kMin && value <= kMax ? std::optional(static_cast<std::int32_t>(value)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> u64Member(const nlohmann::json& message, std::string_view key, std::uint64_t fallback)
{
    const nlohmann::json* member = findMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    if (member->is_number_unsigned()) {
        return member->get<std::uint64_t>();
    }
    if (member->is_number_integer() && member->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(member->get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<double> numberMember(const nlohmann::json& message, std::string_view key, double fallback)
{
    const nlohmann::json* member = findMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    return member->is_number() ? std::optional(member->get<double>()) : std::nullopt;
}

std::optional<bool> boolMember(const nlohmann::json& message, std::string_view key, bool fallback)
{
    const nlohmann::json* member = findMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    return member->is_boolean() ? std::optional(member->get<bool>()) : std::nullopt;
}

std::optional<QString> stringMember(const nlohmann::json& message, std::string_view key, const QString& fallback)
{
    const nlohmann::json* member = findMember(message, key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->is_string()) {
        return std::nullopt;
    }
    const std::string& text = member->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace orvane::collab
