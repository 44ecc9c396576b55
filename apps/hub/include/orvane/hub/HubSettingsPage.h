#pragma once

// The hub's "Settings" page: the preferences every windowed process reads at start
// (GPU, Vulkan validation, V-Sync, default projects folder), pruning of the
// recent-projects list and a reset of the editor window's saved layout. Every change
// is saved at once; graphics changes take effect in processes started afterwards.
//
// The GPU list is filled once, on the next turn of the event loop after the first
// showing, so the page is drawn before Vulkan is asked. Without Vulkan the GPU box
// shows why and is disabled. A stored GPU that is no longer present shows as
// "Automatic" but stays stored until the user picks another entry.
// Main thread only.

#include <QWidget>

#include <orvane/appcommon/Preferences.h>
#include <orvane/hub/Export.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace orvane::app {

class AppContext;

class ORVANE_HUB_API HubSettingsPage : public QWidget {
    Q_OBJECT

public:
    HubSettingsPage(AppContext& context, QWidget* parent = nullptr);

signals:
    // The recent-projects list was pruned and saved (also when nothing was removed).
    void recentProjectsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void commit();
    void populateGpus();
    void browse();
    void removeMissingProjects();
    void resetEditorLayout();

    AppContext& context_;
    Preferences preferences_;
    QComboBox* gpuBox_ = nullptr;
    QComboBox* validationBox_ = nullptr;
    QCheckBox* vsyncBox_ = nullptr;
    QLineEdit* location_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* gpuInfo_ = nullptr;
    bool gpuListRequested_ = false;
    bool filling_ = false;
    // Set once the user picked a GPU entry; until then the stored choice is kept,
    // even when the box shows "Automatic" for a device that is gone.
    bool gpuChosen_ = false;
};

} // namespace orvane::app
