#pragma once

// Reads one number from a script component's parameters text: entries separated by
// "," or ";", each "key = value" (key and value trimmed of spaces and tabs; entries
// without "=" are skipped). The first entry with exactly this key decides: its value
// when the whole value is a decimal number, otherwise none (later entries with the
// same key are not consulted). Pure function.

#include <optional>
#include <string_view>

namespace orvane::script {

std::optional<double> scriptParameter(std::string_view parameters, std::string_view key);

} // namespace orvane::script
