/*
 * Scans a "key = value" list from the front using views into the caller's text, so a lookup copies
 * none of it; the first matching key ends the scan, whether or not its value parses.
 */
#include "api/ScriptParameters.h"

#include <charconv>
#include <system_error>

namespace orvane::script {

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists by now, so the second search cannot fail: "  a b " gives first
    // 2, last 4 and a length of 3.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<double> wholeNumber(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Parsing must consume everything: "12x" reads 12 but stops at the x, so the result is none.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> scriptParameter(std::string_view parameters, std::string_view key)
{
    while (!parameters.empty()) {
        const std::size_t separator = parameters.find_first_of(",;");
        const std::string_view entry = parameters.substr(0, separator);
        parameters = separator == std::string_view::npos ? std::string_view() : parameters.substr(separator + 1);
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos || trimmed(entry.substr(0, equals)) != key) {
            continue;
        }
        return wholeNumber(trimmed(entry.substr(equals + 1)));
    }
    return std::nullopt;
}

} // namespace orvane::script
