#pragma once

// Version folders as an installation leaves them, for tests of the installed
// editors: an install record and an executable script that prints its banner.

#include <orvane/test/EditorPackage.h>

namespace orvane::launcher {

using test::installRecord;
using test::writeExecutable;
using test::writeInstalledEditor;

} // namespace orvane::launcher
