#pragma once

// The editor program inside an editor folder, and what it answers to "--version":
// a line "Orvane Engine <version> (<build type>)". Pure functions, thread-safe.

#include <optional>

#include <QString>

#include <orvane/launcher/Export.h>

namespace orvane::launcher {

// The editor's path relative to its folder: "bin/orvane-editor.exe" for a platform
// whose name starts with "windows" (case-sensitive), else "bin/orvane-editor".
ORVANE_LAUNCHER_API QString editorExecutable(const QString& platform);

// The same for the platform this build runs on.
ORVANE_LAUNCHER_API QString editorExecutable();

// The version in the first "Orvane [Engine] <a.b.c…>" of the text (case-sensitive,
// anywhere), when it is a valid version; nothing otherwise (a later banner is not
// tried).
ORVANE_LAUNCHER_API std::optional<QString> versionFromBanner(const QString& text);

} // namespace orvane::launcher
