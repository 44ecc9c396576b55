#pragma once

// Turns the program's arguments into AppOptions, and the help text that describes them.
// Parsing is pure: it reads only the argument list, prints nothing and touches no settings.

#include <string>
#include <vector>

#include <orvane/cli/AppOptions.h>
#include <orvane/cli/Export.h>
#include <orvane/core/Error.h>

namespace orvane::app {

// Longest run accepted by --simulate, in seconds (about 11.6 days of game time, 60 million
// fixed steps). Larger values, infinities and NaN are refused like any other text that is not
// a number: a headless simulation must come to an end.
inline constexpr double kMaxSimulateSeconds = 1'000'000.0;

// args are the arguments after the program name, taken byte for byte. Returns the options
// with the mode resolved, or the first error met (never partial options). Any argument text
// is safe to pass.
ORVANE_CLI_API Result<AppOptions> parseCommandLine(const std::vector<std::string>& args);

// The fixed help text; every line ends with a newline.
ORVANE_CLI_API std::string usageText();

} // namespace orvane::app
