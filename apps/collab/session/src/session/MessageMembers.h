#pragma once

// A text member of a session message as UTF-16: the core's reading of members that
// came from a peer (the fallback when missing, nothing when of another JSON type),
// so that a handler drops a hostile message instead of letting the JSON library throw.

#include <optional>
#include <string_view>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/core/DisplayText.h>
#include <orvane/core/JsonObjectReader.h>

namespace orvane::collab {

inline std::optional<QString> stringMember(const nlohmann::json& message, std::string_view key,
                                           std::string_view fallback = {})
{
    const std::optional<std::string_view> text = jsonTextMember(message, key, fallback);
    return text ? std::optional(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()))) : std::nullopt;
}

// The same for text that a window shows (a session name, a reason): cut as
// displayText cuts it, however long the peer made it.
inline std::optional<QString> shownStringMember(const nlohmann::json& message, std::string_view key)
{
    const std::optional<std::string_view> text = jsonTextMember(message, key);
    return text ? std::optional(QString::fromStdString(displayText(*text))) : std::nullopt;
}

} // namespace orvane::collab
