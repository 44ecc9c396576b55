#pragma once

// Text members of launcher documents (feeds, file lists, install records) as UTF-16,
// read the core's way: an absent member gives its default; a member of another JSON
// type gives nothing, so the caller fails with the message of the check that member
// belongs to. Other members are read with the core's functions directly.

#include <optional>
#include <string_view>

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace orvane::launcher {

std::optional<QString> textMember(const nlohmann::json& object, std::string_view key, std::string_view fallback = {});

// A value's compact JSON text, for messages that quote what a document held.
QString jsonText(const nlohmann::json& value);

} // namespace orvane::launcher
