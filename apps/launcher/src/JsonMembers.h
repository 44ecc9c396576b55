#pragma once

// Reads the members of launcher documents (feeds, file lists, install records) from
// the core's JSON values. An absent member gives its default; a member of another
// JSON type gives nothing, so the caller fails with the message of the check that
// member belongs to.

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace orvane::launcher {

// A string member as UTF-16 text.
std::optional<QString> textMember(const nlohmann::json& object, std::string_view key, const QString& fallback = {});

// An unsigned integer member (default 0); negative, fractional and larger numbers
// are of another type.
std::optional<std::uint64_t> countMember(const nlohmann::json& object, std::string_view key);

// A value's compact JSON text, for messages that quote what a document held.
QString jsonText(const nlohmann::json& value);

} // namespace orvane::launcher
