#pragma once

// The programs' file and folder questions: Qt's own dialogs rather than the
// desktop's, so they wear the theme and window tests answer them like any other
// dialog. Each is modal at `parent` and gives an empty answer when the user cancels.
// Main thread only.

#include <QString>
#include <QStringList>

#include <orvane/appcommon/Export.h>

class QWidget;

namespace orvane::app {

// An existing file, starting in `folder`.
ORVANE_APPCOMMON_API QString askOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter);
// Several existing files at once.
ORVANE_APPCOMMON_API QStringList askOpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                              const QString& filter);
// A file to write, starting in `start` (a folder, or a file it proposes). `suffix`
// (".oscene") is the dialog's default suffix, added to a name without one before
// the dialog asks whether to replace a file, so it asks about the file written.
ORVANE_APPCOMMON_API QString askSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                         const QString& filter, const QString& suffix);
// An existing folder, starting in `start`.
ORVANE_APPCOMMON_API QString askFolder(QWidget* parent, const QString& caption, const QString& start = {});

} // namespace orvane::app
