#pragma once

// The column beside the hub's project grid: the selected project's picture, name,
// description, location, engine version, dates and contents, with open, settings,
// show-in-file-manager and remove buttons that only report through signals. Texts
// from the project are shown as plain text. The picture is read and decoded off the
// main thread, the placeholder showing until then. GUI thread only.

#include <QString>
#include <QWidget>

#include <orvane/hub/Export.h>

class QLabel;
class QModelIndex;
class QPushButton;

namespace orvane::app {

class ORVANE_HUB_API ProjectDetailsPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProjectDetailsPanel(QWidget* parent = nullptr);

    // Fills the panel from an index carrying ProjectListModel's roles and shows it;
    // an invalid index hides it. The buttons keep reporting the last project shown.
    void showProject(const QModelIndex& index);

signals:
    void openRequested(const QString& descriptor);
    void settingsRequested(const QString& descriptor);
    void revealRequested(const QString& root);
    void removeRequested(const QString& descriptor);

private:
    QLabel* thumbnail_;
    QLabel* name_;
    QLabel* description_;
    QLabel* location_;
    QLabel* engine_;
    QLabel* created_;
    QLabel* opened_;
    QLabel* contents_;
    QPushButton* open_;
    QPushButton* settings_;
    QString descriptor_;
    QString folder_;
};

// Scenes and total size of a project folder, at most `maxFiles` visible files
// (hidden files and links to folders are not followed): "1 scene · 2.00 KiB".
ORVANE_HUB_API QString projectContentsText(const QString& folder, int maxFiles = 20000);

} // namespace orvane::app
