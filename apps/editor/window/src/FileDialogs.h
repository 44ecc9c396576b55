#pragma once

// The window's file and folder questions: Qt's own dialogs rather than the desktop's,
// so they wear the editor's theme and window tests answer them like any other dialog.
// Each is modal at `parent` and gives an empty answer when the user cancels.
// Main thread only.

#include <QString>
#include <QStringList>

class QWidget;

namespace orvane::editor {

// An existing file, starting in `folder`.
QString askOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// Several existing files at once.
QStringList askOpenFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// A file to write, starting in `start` (a folder, or a file it proposes). `suffix`
// (".oscene") is the dialog's default suffix, added to a name without one before
// the dialog asks whether to replace a file, so it asks about the file written.
QString askSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                    const QString& suffix);
// An existing folder.
QString askFolder(QWidget* parent, const QString& caption);

} // namespace orvane::editor
