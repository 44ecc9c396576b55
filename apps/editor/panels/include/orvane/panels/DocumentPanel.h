#pragma once

// A panel that edits files of the project, as its owner sees it: the file it shows,
// whether it holds changes not yet written and which files hold them, opening a file
// and writing the changes, and a signal whenever the dirty state flips. The window's
// save questions, its close check and its opening of documents go over its document
// panels through this interface alone.
//
// Every document panel reads its files through the project's checked reader, writes
// them inside the project, asks before writing over a change made on disk since it
// read a file, and keeps its own undo history. Failures (a file that cannot be read
// or written) are shown to the user by the panel; a failed save leaves the changes
// unsaved and the file as it was. Main thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <orvane/panels/Export.h>

namespace orvane::editor {

class ORVANE_PANELS_API DocumentPanel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The file shown (of several open, the current one); empty when none is.
    virtual QString file() const = 0;
    // Whether any open file holds changes that are not written yet.
    virtual bool isDirty() const = 0;
    // The files holding changes that are not written yet, as the user knows them.
    virtual QStringList unsavedFiles() const = 0;
    // Shows the file; false, after telling the user why, when it cannot be edited here.
    virtual bool open(const QString& path) = 0;
    // Writes every change that is not written yet; false when one could not be written.
    virtual bool save() = 0;

signals:
    // isDirty() changed.
    void dirtyChanged(bool dirty);
};

} // namespace orvane::editor
