// The editors page's two lists: the installed editors and local builds with their
// buttons, and the feed's releases for this platform and channel.

#include <orvane/hub/EditorsPage.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/Questions.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WrappingLabel.h>
#include <orvane/launcher/Channel.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/launcher/ReleaseManifest.h>
#include <orvane/launcher/Platforms.h>

#include "editors/Megabytes.h"
#include "editors/RowSubtitle.h"

namespace orvane::app {
namespace {

using launcher::Channel;
using launcher::InstalledEditor;
using launcher::ReleaseInfo;

// Empties the layout. Its widgets go later, not now: the click that asked for the
// rebuild may still be running inside one of them.
void clearRows(QVBoxLayout& list)
{
    // takeAt() hands the layout item over, so it is deleted here; deleting the item does not
    // delete its widget. Taking index 0 each time works because the remaining items move up, and
    // the loop ends when it returns null.
    while (QLayoutItem* item = list.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden and detached at once, so an old row is gone from the page before its deferred
            // deletion and cannot show beside the new ones.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// Local builds are registered by the user rather than installed here. The distinction decides the
// title's suffix, whether support can be added and how removeEditor() takes the editor away.
bool isLocal(const InstalledEditor& editor)
{
    return editor.source == QStringLiteral("local");
}

} // namespace

// Redraws the installed editors from the registry, ending with the row that adds a local build,
// which is there even when the list is empty. Local builds get neither an export list nor a
// support button.
void EditorsPage::rebuildInstalled()
{
    clearRows(*installedList_);
    const std::vector<InstalledEditor> editors = registry_->all();
    for (const InstalledEditor& editor : editors) {
        const bool local = isLocal(editor);
        QString title = tr("Orvane %1").arg(editor.version);
        const Channel channel = launcher::channelOfVersion(editor.version);
        // Only versions outside the stable channel carry a channel name; the channel is derived
        // from the version text itself.
        if (channel != Channel::Stable) {
            title += QStringLiteral("  · ") + launcher::channelName(channel);
        }
        if (local) {
            title += tr("  (local build)");
        }
        QString exports;
        if (!local) {
            // The list starts with the computer's own platform, and the support packages found for
            // this editor follow it.
            QStringList platforms{launcher::platformTitle(launcher::currentPlatform())};
            for (const QString& platform : launcher::EditorInstaller::platformSupport(editor)) {
                platforms.append(launcher::platformTitle(platform));
            }
            exports = tr("  ·  exports games for %1").arg(platforms.join(QStringLiteral(", ")));
        }

        QList<QPushButton*> buttons;
        auto* showFolder = new QPushButton(tr("Show Folder"));
        // The folder is captured by value: the vector it comes from is gone by the time the button
        // is clicked.
        connect(showFolder, &QPushButton::clicked, this,
                [folder = editor.folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
        buttons.append(showFolder);
        if (!local) {
            buttons.append(supportButton(editor));
        }
        auto* remove = new QPushButton(local ? tr("Forget") : tr("Remove"));
        // The busy state is read once, when the row is drawn. The button is enabled again only by
        // the rebuild that follows the job's end.
        remove->setEnabled(!installer_->busy());
        connect(remove, &QPushButton::clicked, this, [this, editor] { removeEditor(editor); });
        buttons.append(remove);
        // The path's middle gives way: its start and the program's name stay in sight.
        installedList_->addWidget(row(title, new RowSubtitle(editor.executable, Qt::ElideMiddle, exports), buttons));
    }
    if (editors.empty()) {
        installedList_->addWidget(
            mutedWrappingLabel(tr("No editor installed yet - install one below, or add a local build.")));
    }

    auto* addRow = new QWidget;
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->addStretch();
    auto* add = new QPushButton(tr("Add Local Build…"));
    add->setToolTip(tr("Use an editor you built yourself (build/release/bin/orvane-editor)"));
    connect(add, &QPushButton::clicked, this, &EditorsPage::addLocalBuild);
    addLayout->addWidget(add);
    installedList_->addWidget(addRow);
}

// Redraws the feed's releases for this platform and the chosen channel. Without a manifest the
// list holds only the feed message, if there is one. With a manifest but no matching release it
// says so.
void EditorsPage::rebuildReleases()
{
    clearRows(*releaseList_);
    // Disabled first, so every path that finds nothing to install, including the early return
    // below, leaves it that way. It is enabled only for a latest release that is not installed,
    // while no job runs.
    installLatest_->setEnabled(false);
    if (!manifest_) {
        if (!feedMessage_.isEmpty()) {
            // The feed's own message may hold an address or a path of any length.
            releaseList_->addWidget(mutedWrappingLabel(feedMessage_));
        }
        return;
    }
    const QString platform = launcher::currentPlatform();
    if (const ReleaseInfo* latest = manifest_->latest(platform, channel())) {
        // An installed latest version keeps the button disabled and changes its text, so the user
        // sees why there is nothing to press.
        if (installer_->find(latest->version)) {
            installLatest_->setText(tr("Latest Installed"));
        } else {
            installLatest_->setText(tr("Install %1").arg(latest->version));
            installLatest_->setEnabled(!installer_->busy());
        }
    }
    const std::vector<const ReleaseInfo*> releases = manifest_->visible(platform, channel());
    for (const ReleaseInfo* release : releases) {
        // The package's size is read below without a null check, which relies on visible() listing
        // only releases that have a package for this platform.
        const launcher::PackageInfo* package = release->packageFor(platform);
        auto* button = new QPushButton;
        if (installer_->find(release->version)) {
            button->setText(tr("Installed"));
            button->setEnabled(false);
        } else {
            button->setText(tr("Install"));
            button->setEnabled(!installer_->busy());
            // The click handler owns a copy of the release, because `release` points into a
            // manifest that the next feed replaces.
            connect(button, &QPushButton::clicked, this, [this, copy = *release] { install(copy); });
        }
        QString subtitle =
            QStringLiteral("%1 · %2 · %3")
                .arg(release->channel, release->date, megabytes(static_cast<std::int64_t>(package->size)));
        // The notes come last, so when the row is too narrow the elision on the right cuts them
        // before the channel, date and size.
        if (!release->notes.isEmpty()) {
            subtitle += QStringLiteral(" · ") + release->notes;
        }
        releaseList_->addWidget(
            row(tr("Orvane %1").arg(release->version), new RowSubtitle(subtitle, Qt::ElideRight), {button}));
    }
    if (releases.empty()) {
        releaseList_->addWidget(
            mutedWrappingLabel(tr("No %1 releases for %2 in the feed.")
                                   .arg(channel() == Channel::Stable ? tr("stable") : tr("matching"), platform)));
    }
}

// Builds the menu with one entry for each other platform: remove where support is installed, add
// where the feed has a package for this version, and a disabled entry with the reason otherwise.
QPushButton* EditorsPage::supportButton(const InstalledEditor& editor)
{
    auto* button = new QPushButton(tr("Build Support"));
    button->setToolTip(tr("Platforms this editor exports games for"));
    button->setEnabled(!installer_->busy());
    // setMenu() does not take ownership, so the button is made the menu's parent; both are then
    // deleted together with the row.
    auto* menu = new QMenu(button);
    // Null without a manifest, and also when the feed does not list this editor's version; in both
    // cases nothing can be added.
    const ReleaseInfo* release = manifest_ ? manifest_->find(editor.version) : nullptr;
    const QList<QString> installed = launcher::EditorInstaller::platformSupport(editor);
    for (const QString& platform : launcher::supportedPlatforms()) {
        if (platform == launcher::currentPlatform()) {
            continue;
        }
        const QString title = launcher::platformTitle(platform);
        // Queued: the menu and its button go with the rebuild that the action causes,
        // so the action's work waits until the menu's own event loop has ended.
        if (installed.contains(platform)) {
            QAction* action = menu->addAction(tr("Remove %1 Build Support").arg(title));
            connect(
                action, &QAction::triggered, this, [this, editor, platform] { removeSupport(editor, platform); },
                Qt::QueuedConnection);
            continue;
        }
        const launcher::PackageInfo* package = release ? release->packageFor(platform) : nullptr;
        QString text = tr("Add %1 Build Support").arg(title);
        if (package) {
            text += QStringLiteral("  ·  ") + megabytes(static_cast<std::int64_t>(package->size));
        } else {
            // Tells the two causes apart: a loaded feed without the package, or no feed yet, which
            // Refresh may cure.
            text += manifest_ ? tr(" (not in the feed)") : tr(" (load the release list)");
        }
        QAction* action = menu->addAction(text);
        // Enabled only with a package in the feed. installSupport() still checks again, since the
        // manifest can change while the menu is open.
        action->setEnabled(package != nullptr);
        connect(
            action, &QAction::triggered, this, [this, editor, platform] { installSupport(editor, platform); },
            Qt::QueuedConnection);
    }
    button->setMenu(menu);
    return button;
}

// Lays out one list row, with the texts on the left and the buttons on the right. The subtitle and
// the buttons become children of the returned widget, so clearRows() disposes of them by deleting
// the row alone.
QWidget* EditorsPage::row(const QString& title, QWidget* subtitle, const QList<QPushButton*>& buttons)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    // Titles hold feed and folder texts: plain text, never markup. Neither line may
    // widen the page past its window, so both give way to the row's buttons.
    auto* titleLabel = new ElidedLabel(title, Qt::ElideRight);
    titleLabel->setObjectName(QStringLiteral("editorsRowTitle"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitle);
    // The stretch gives all spare width to the texts, which keeps the buttons at the right edge.
    layout->addLayout(texts, 1);
    for (QPushButton* button : buttons) {
        layout->addWidget(button);
    }
    return widget;
}

// A cancelled file dialog gives an empty path and changes nothing. Otherwise the registry decides
// whether the file is accepted, and its error text is shown if not; the list is redrawn and
// editorsChanged() sent in both cases.
void EditorsPage::addLocalBuild()
{
    const QString path = askOpenFile(this, tr("Choose orvane-editor"), QString(), QString());
    if (path.isEmpty()) {
        return;
    }
    if (auto added = registry_->addLocalBuild(path)) {
        showMessage(tr("Added local build %1.").arg(added->version), false);
    } else {
        showMessage(QString::fromStdString(added.error().message), true);
    }
    rebuild();
    emit editorsChanged();
}

// The parameters are copies on purpose: while the question is open, a rebuild may delete the menu
// action whose handler holds the originals.
void EditorsPage::removeSupport(InstalledEditor editor, QString platform)
{
    if (!confirmDestructive(
            this, tr("Build Support"),
            tr("Remove %1 build support from Orvane %2?").arg(launcher::platformTitle(platform), editor.version))) {
        return;
    }
    // The message survives the rebuild below, which touches only the lists. After a failed removal
    // the menu again shows what is really installed.
    if (auto removed = installer_->removePlatformSupport(editor, platform); !removed) {
        showMessage(QString::fromStdString(removed.error().message), true);
    }
    rebuild();
}

// Takes the editor by value because a rebuild during the question may delete the button whose
// handler captured it. A local build is identified by its executable and only leaves the registry,
// so nothing is asked; an installed one is identified by its version and uninstalled after
// confirmation.
void EditorsPage::removeEditor(InstalledEditor editor)
{
    if (isLocal(editor)) {
        registry_->removeLocalBuild(editor.executable);
    } else {
        if (!confirmDestructive(this, tr("Remove Editor"),
                                tr("Remove Orvane %1 from this computer?").arg(editor.version))) {
            // Declining leaves everything as it was, so neither the redraw nor the signal is
            // needed.
            return;
        }
        if (auto removed = installer_->uninstall(editor.version); !removed) {
            showMessage(QString::fromStdString(removed.error().message), true);
        }
    }
    rebuild();
    // Sent after a failed uninstall too, so listeners should read the list of editors again rather
    // than assume that one is gone.
    emit editorsChanged();
}

} // namespace orvane::app
