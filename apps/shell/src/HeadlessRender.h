#pragma once

// The last headless step: the default scene drawn off-screen through its own camera
// and written to an image file whose suffix names the format. The run makes its own
// render context (no window, no presentation), renderer and asset library, and
// destroys them before it returns. Prints the "Rendered ..." line on success.
// Returns 0 when the image was written; 1 when the capture, the write or the
// renderer failed; 3 when the hardware or driver cannot run the renderer.

#include <orvane/cli/AppOptions.h>
#include <orvane/scene/Fwd.h>

namespace orvane {
class Project;
}

namespace orvane::app {

int renderScene(const AppOptions& options, const Project& project, const Scene& scene);

} // namespace orvane::app
