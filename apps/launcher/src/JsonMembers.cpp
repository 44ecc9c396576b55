#include "JsonMembers.h"

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>

namespace orvane::launcher {

std::optional<QString> textMember(const nlohmann::json& object, std::string_view key, const QString& fallback)
{
    const nlohmann::json* member = jsonMember(object, key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(member->get_ref<const std::string&>());
}

std::optional<std::uint64_t> countMember(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* member = jsonMember(object, key);
    if (member == nullptr) {
        return 0;
    }
    if (!member->is_number_unsigned()) {
        return std::nullopt;
    }
    return member->get<std::uint64_t>();
}

QString jsonText(const nlohmann::json& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace orvane::launcher
