#pragma once

// Platform names of editor packages ("linux-x64", "windows-x64"): the system's
// name and "-x64". Pure functions, thread-safe.

#include <QString>
#include <QStringList>

#include <orvane/launcher/Export.h>

namespace orvane::launcher {

// The platform this build runs on: "linux-x64" here, "windows-x64" on Windows.
ORVANE_LAUNCHER_API QString currentPlatform();

// The platforms editor packages are published for: "linux-x64", "windows-x64".
ORVANE_LAUNCHER_API QStringList supportedPlatforms();

// The display name of a platform by its prefix (case-sensitive): "windows…" →
// "Windows", "linux…" → "Linux", "macos…" → "macOS"; any other name unchanged.
ORVANE_LAUNCHER_API QString platformTitle(const QString& platform);

} // namespace orvane::launcher
