#pragma once

// The texts of the game export dialog that depend only on platform ids: the name a
// platform is shown by and the report after a successful export.

#include <QString>
#include <QStringList>

#include <orvane/editor/Export.h>

namespace orvane::editor {

// "Windows" for an id starting "windows", "Linux" for one starting "linux", else the id.
ORVANE_EDITOR_API QString exportPlatformLabel(const QString& platform);

// What the user is told after exporting for `target` on `host`: where the start script
// is, how to start a Linux game made on Windows the first time (Windows file systems
// drop the executable flag), then each note of the export.
ORVANE_EDITOR_API QString exportReport(const QString& host, const QString& target, const QString& startScript,
                                       const QStringList& notes);

} // namespace orvane::editor
