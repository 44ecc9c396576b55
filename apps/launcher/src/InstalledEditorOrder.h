#pragma once

// The one order of every list of editors: newest first by compareVersions, equal
// versions in the order they came.

#include <vector>

#include <orvane/launcher/InstalledEditor.h>

namespace orvane::launcher {

void sortNewestFirst(std::vector<InstalledEditor>& editors);

} // namespace orvane::launcher
