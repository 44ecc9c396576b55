#pragma once

// Headless model import: copies each model into the project's Content/Models, places
// it in the scene beside the ones before it and saves the scene once at the end.

#include <string>
#include <vector>

#include <orvane/project/Fwd.h>
#include <orvane/scene/Fwd.h>

namespace orvane::app {

// Returns the exit code: 0, or 1 after logging the failure on "Headless". Models
// copied before a failure stay in the project; the scene file is then not written.
int importModels(const std::vector<std::string>& files, const Project& project, Scene& scene);

} // namespace orvane::app
