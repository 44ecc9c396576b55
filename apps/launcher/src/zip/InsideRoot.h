#pragma once

// Whether a path, with every link in it resolved, still lies in the extraction's
// root folder. The root is itself a canonical path. Thread-safe.

#include <QString>

namespace orvane::launcher {

// False for a path that does not exist; true for the root itself and anything below
// it (compared case-sensitively).
bool isInsideRoot(const QString& root, const QString& path);

} // namespace orvane::launcher
