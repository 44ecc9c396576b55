#pragma once

// The hub's "Editors" page: the editor versions installed on this machine and the
// local builds registered with the hub (card "Installed"), and the releases of the
// signed release feed for this platform on the chosen channel (card "Available").
// From it the user installs a release (optionally with build support for other
// platforms, installed one after another once the editor is in), installs the
// latest release, adds or removes build support, removes an editor and registers or
// forgets a local build. The page owns its installer and registry over the source's
// install root and drives them; the launcher does the work and its fail-closed
// signature check decides which feeds are shown.
//
// Feed texts (notes, errors) and paths are shown as plain text. However long they
// are, and however many editors are listed, the page is never wider than its
// window: a row's lines give way to its buttons (elided, whole in their tool tips)
// and longer texts wrap. Rows are deleted later, never at once, since a rebuild may
// run from a row's own button. Main thread only.

#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <orvane/hub/Export.h>
#include <orvane/launcher/Fwd.h>
#include <orvane/launcher/ReleaseSource.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {

class ORVANE_HUB_API EditorsPage : public QWidget {
    Q_OBJECT

public:
    // Over the build's release source (ReleaseSource::fromBuild()).
    explicit EditorsPage(QWidget* parent = nullptr);
    explicit EditorsPage(launcher::ReleaseSource source, QWidget* parent = nullptr);
    ~EditorsPage() override;

    // Fetches the feed again ("Loading…" until it arrives); without a feed address
    // says that the build has none.
    void refreshFeed();
    // Shows a status (green) or error (red) line above the cards; empty hides it.
    void showMessage(const QString& text, bool error);

signals:
    // The usable editors or their build support changed.
    void editorsChanged();

protected:
    // Lists again, and fetches the feed on the first showing when there is an address.
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildInstalled();
    void rebuildReleases();
    void install(const launcher::ReleaseInfo& release);
    void installSupport(const launcher::InstalledEditor& editor, const QString& platform);
    void continuePendingSupport(const QString& version);
    void addLocalBuild();
    // By value, so the work never leans on the row that asked: the question runs an
    // event loop in which a rebuild (a feed arriving) may delete that row.
    void removeEditor(launcher::InstalledEditor editor);
    void removeSupport(launcher::InstalledEditor editor, QString platform);
    void showBusy();
    void hideBusy();
    QPushButton* supportButton(const launcher::InstalledEditor& editor);
    // A title over the given second line, beside the buttons; takes the line over.
    QWidget* row(const QString& title, QWidget* subtitle, const QList<QPushButton*>& buttons);
    launcher::Channel channel() const;

    launcher::ReleaseSource source_;
    launcher::EditorInstaller* installer_; // a child of the page
    std::unique_ptr<launcher::EditorRegistry> registry_;
    std::unique_ptr<launcher::ReleaseManifest> manifest_; // null until a feed arrived, and after one failed
    QString feedMessage_;
    bool feedRequested_ = false;
    QComboBox* channelBox_ = nullptr;
    QPushButton* installLatest_ = nullptr;
    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QVBoxLayout* installedList_ = nullptr;
    QVBoxLayout* releaseList_ = nullptr;
    QList<QCheckBox*> supportBoxes_;
    QString pendingSupportVersion_;
    QList<QString> pendingSupportPlatforms_;
};

// The end of the Available card's sentence about the feed's signature: what this
// build checks, given whether it has a release key and whether it takes unsigned
// feeds without one.
ORVANE_HUB_API QString feedCheckText(bool hasKey, bool unsignedAllowed);

} // namespace orvane::app
