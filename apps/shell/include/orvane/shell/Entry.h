#pragma once

// The single entry of every flavour of the program: turns the command line into one
// run (help, version, a headless automation run or a windowed mode) and returns the
// process's exit code. The executables are only a main() that calls runOrvane.
//
// Exit codes: 0 success; 1 a failed headless action, an escaped standard exception
// or a mode this build cannot open; 2 a command-line error, a mode the hub refuses,
// a device report without Vulkan or an unknown template; 3 a headless render on a GPU
// or driver the renderer cannot run on.
//
// Process-wide effects: registers the console and log-file sinks with the logger,
// creates the Qt application object, and removes ORVANE_SESSION_PASSWORD from the
// environment once read. Call it once per process, from the main thread.

#include <orvane/shell/Export.h>

namespace orvane::app {

// Only the hub is told apart: under it every mode but the hub is refused, since
// projects open in an installed editor. Any other value is an editor build.
enum class Flavor {
    Editor = 1,
    Hub = 2,
};

// argv[0] is the program name and is not parsed.
ORVANE_SHELL_API int runOrvane(int argc, char** argv, Flavor flavor);

} // namespace orvane::app
