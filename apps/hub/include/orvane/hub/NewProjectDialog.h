#pragma once

// The hub's dialog that creates a project: the user picks one of the built-in
// templates (each shown with a rendered preview of its scene once the previews are
// drawn, a generated picture until then), a name and a parent folder, and presses
// "Create Project". The dialog refuses what Project::create would refuse before it is
// asked (a bad name, no or a relative location, a folder that holds visible files)
// and says why; a failure of the creation itself is shown in a message box and the
// dialog stays open. On success the chosen template's preview becomes the project's
// "Saved/Thumbnail.png" and the dialog is accepted.
//
// Every template shows whole, side by side: the dialog opens wide enough for all of
// them at full size where the screen has room, and narrower, their cards shrink
// rather than scroll; a long location wraps rather than widen it.
//
// Previews are rendered once, on the next turn of the event loop after construction,
// through the application context's renderer; without one the placeholders stay and
// no thumbnail is written. Main thread only.

#include <map>

#include <QDialog>
#include <QImage>
#include <QString>

#include <orvane/hub/Export.h>
#include <orvane/project/ProjectTemplate.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvane::app {

class AppContext;

class ORVANE_HUB_API NewProjectDialog : public QDialog {
    Q_OBJECT

public:
    NewProjectDialog(AppContext& context, QWidget* parent = nullptr);

    // The descriptor of the created project; empty until the dialog was accepted.
    const QString& createdDescriptor() const { return createdDescriptor_; }

private:
    // Create Project: creates the project and closes only when that worked.
    void accept() override;
    void renderPreviews();
    void updateState();
    ProjectTemplate selectedTemplate() const;
    QString targetDirectory() const;

    AppContext& context_;
    QListWidget* templates_ = nullptr;
    QLabel* description_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* location_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QString createdDescriptor_;
    std::map<ProjectTemplate, QImage> previews_;
};

} // namespace orvane::app
