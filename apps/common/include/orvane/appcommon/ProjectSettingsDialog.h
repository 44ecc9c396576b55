#pragma once

// The modal dialog that edits a project's name, description and default scene, used
// by the hub's project list and the editor's main window. It reads the project once
// when built; Save checks the name (trimmed), writes the three values into the
// project and saves its descriptor, and closes only when that worked. A bad name
// gives an "Invalid name" box and leaves the project untouched; a failed save gives
// a "Save failed" box with the error and puts the project's previous values back, so
// the caller's object still matches the file on disk. Accepted therefore means: the
// changes are in the project and on disk.
//
// The project must outlive the dialog. GUI thread only.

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
};

} // namespace orvane::app
