#pragma once

// File-system paths as Qt text and back, through Qt's file-name encoding (UTF-8
// here), and the rule for a name that must stay one file of its folder. Paths are
// byte strings on this platform: bytes that are not UTF-8 become replacement
// characters and do not come back. Stateless and thread-safe.

#include <filesystem>

#include <QString>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

ORVANE_APPCOMMON_API std::filesystem::path toPath(const QString& text);
ORVANE_APPCOMMON_API QString toQString(const std::filesystem::path& path);

// Whether `name` is one plain file name: not empty, no '/' or NUL (the system would
// end the name there), not "." or "..", and with `extension` taken off its end, not
// "." or ".." either (so "..", which would become "...ograph", is refused before the
// extension hides it).
ORVANE_APPCOMMON_API bool isPlainFileName(const QString& name, const QString& extension = {});

} // namespace orvane::app
