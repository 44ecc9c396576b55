/*
 * Bridges JSON values to QString, for reading text members and for quoting values in messages.
 */
#include "JsonMembers.h"

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>

namespace orvane::launcher {

std::optional<QString> textMember(const nlohmann::json& object, std::string_view key, std::string_view fallback)
{
    const std::optional<std::string_view> text = jsonTextMember(object, key, fallback);
    return text ? std::optional(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()))) : std::nullopt;
}

QString jsonText(const nlohmann::json& value)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw; indent -1 keeps the text on one line.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace orvane::launcher
