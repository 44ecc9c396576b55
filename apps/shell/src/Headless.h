#pragma once

// Automation without a window: the device report, creating a project from a
// template, loading a project and its default scene, importing models into it,
// validating it, building its C++ behaviours and running its game for a while.
// Results go to standard output; failures are logged on "Headless" and answered by
// the exit code (0, 1 or 2, as runOrvane documents).

#include <orvane/cli/AppOptions.h>

namespace orvane::app {

int runHeadless(const AppOptions& options);

} // namespace orvane::app
