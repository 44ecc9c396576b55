#pragma once

// Automation without a window: the device report, creating a project from a
// template, loading a project and its default scene, importing models into it,
// validating it, building its C++ behaviours, running its game for a while and
// rendering its default scene to an image. Results go to standard output; failures
// are logged on "Headless" and answered by the exit code (0, 1, 2 or 3, as runOrvane
// documents).

#include <orvane/cli/AppOptions.h>

namespace orvane::app {

int runHeadless(const AppOptions& options);

} // namespace orvane::app
