#pragma once

// The headless steps that run a project's game code: building its C++ behaviours
// into the game library, and running its default scene for a while in fixed steps.
// Both print their results on standard output, log failures on "Headless" and
// answer with an exit code (0 or 1).

#include <orvane/scene/Fwd.h>

namespace orvane {
class Project;
}

namespace orvane::app {

class ScriptBuilder;

// A whole build, waited for; the build's output is printed whatever the outcome.
int buildScripts(ScriptBuilder& builder);

// Runs ceil(seconds / step) fixed steps of 1/60 s on `scene` with the game library
// when one is built; nothing is saved and the scene file is left alone.
int simulateScene(double seconds, const Project& project, Scene& scene, const ScriptBuilder& builder);

} // namespace orvane::app
