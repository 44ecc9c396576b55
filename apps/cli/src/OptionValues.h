#pragma once

// Reading option values: unsigned decimals, simulation seconds and log level names.
// Each error names the option as the user typed it.

#include <cstdint>
#include <string_view>

#include <orvane/core/Error.h>
#include <orvane/core/LogLevel.h>

namespace orvane::app {

// Decimal digits only (no sign, space or prefix), at least one, at most 4294967295.
Result<std::uint32_t> parseUnsignedValue(std::string_view option, std::string_view text);

// A decimal or exponent-form number over the whole text (no leading "+" or space), finite and
// at most kMaxSimulateSeconds.
Result<double> parseSecondsValue(std::string_view option, std::string_view text);

// "trace", "debug", "info", "warn" or "error", exactly; fatal is not a level one can ask for.
Result<LogLevel> parseLogLevelValue(std::string_view text);

} // namespace orvane::app
