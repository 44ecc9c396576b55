#include "OptionValues.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include <orvane/cli/CommandLine.h>

namespace orvane::app {
namespace {

std::unexpected<Error> notANumber(std::string_view option, std::string_view text)
{
    return makeError("{} expects a number, got '{}'", option, text);
}

} // namespace

Result<std::uint32_t> parseUnsignedValue(std::string_view option, std::string_view text)
{
    // For unsigned types from_chars takes digits only (no sign, space or "0x") and reports
    // overflow; requiring it to consume everything gives the whole-text rule.
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc{} || stop != end) {
        return notANumber(option, text);
    }
    return value;
}

Result<double> parseSecondsValue(std::string_view option, std::string_view text)
{
    // from_chars in general form takes no "+", no leading space and no hexadecimal, and does
    // not depend on the locale. Values beyond the range of double come back as errors.
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc{} || stop != end || !std::isfinite(value) || value > kMaxSimulateSeconds) {
        return notANumber(option, text);
    }
    return value;
}

Result<LogLevel> parseLogLevelValue(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, LogLevel>, 5> kLevels{{
        {"trace", LogLevel::Trace},
        {"debug", LogLevel::Debug},
        {"info", LogLevel::Info},
        {"warn", LogLevel::Warn},
        {"error", LogLevel::Error},
    }};
    for (const auto& [name, level] : kLevels) {
        if (text == name) {
            return level;
        }
    }
    return makeError("unknown log level '{}' (trace|debug|info|warn|error)", text);
}

} // namespace orvane::app
