#pragma once

// The windowed half of the entry: the Qt application, the preferences, the look, the
// application context and the Application object, then the mode's window and the
// event loop. Returns the process's exit code.

#include <orvane/cli/AppOptions.h>
#include <orvane/shell/Entry.h>

namespace orvane::app {

int runWindowed(int& argc, char** argv, AppOptions options, Flavor flavor);

} // namespace orvane::app
