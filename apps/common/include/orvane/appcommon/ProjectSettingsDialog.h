#pragma once

// The modal dialog that edits a project's name, description and default scene, used
// by the hub's project list and the editor's main window. When built it shows the
// descriptor as its file holds it (the project takes the values read again when the
// file changed since it was read). Save checks the name (trimmed), reads the
// descriptor again and writes only the values the user changed here over it, so a
// change another program made meanwhile to another value is kept, takes the values
// written into the project and closes only when that worked. A bad name gives an
// "Invalid name" box and leaves the project untouched; a failed save (a descriptor
// that is gone or cannot be read or written) gives a "Save failed" box with the error
// and leaves the project as it was. Accepted therefore means: the changes are in the
// project and on disk.
//
// The project must outlive the dialog. GUI thread only.

#include <string>

#include <QDialog>

#include <orvane/appcommon/Export.h>
#include <orvane/project/Fwd.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace orvane::app {

class ORVANE_APPCOMMON_API ProjectSettingsDialog : public QDialog {
    Q_OBJECT

public:
    ProjectSettingsDialog(orvane::Project& project, QWidget* parent = nullptr);

private:
    void accept() override;

    orvane::Project& project_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* defaultScene_ = nullptr;
    // The values shown when built: what differs from them is the user's change.
    std::string shownName_;
    std::string shownDescription_;
    std::string shownScene_;
};

} // namespace orvane::app
