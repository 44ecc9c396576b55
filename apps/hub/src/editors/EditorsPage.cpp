// The editors page: construction, the feed, the installer's reports and the jobs it
// starts. The two lists are drawn in EditorsPageLists.cpp.

#include <orvane/hub/EditorsPage.h>

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WheelWithFocus.h>
#include <orvane/appcommon/WrappingLabel.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/launcher/ReleaseManifest.h>

#include "Card.h"
#include "editors/Megabytes.h"

namespace orvane::app {

using launcher::Channel;
using launcher::EditorInstaller;
using launcher::InstalledEditor;
using launcher::ReleaseInfo;
using launcher::ReleaseManifest;

// Returns a fragment that the constructor inserts just before the full stop of the "Available"
// card's text, so each variant brings its own leading comma or space. A key takes precedence: when
// there is one, the permission for unsigned feeds is not mentioned.
QString feedCheckText(bool hasKey, bool unsignedAllowed)
{
    if (hasKey) {
        return EditorsPage::tr(", whose Ed25519 signature must match Orvane's release key");
    }
    return unsignedAllowed ? EditorsPage::tr(" (this build accepts unsigned feeds)")
                           : EditorsPage::tr(" (this build has no release key, so no feed can be checked)");
}

EditorsPage::EditorsPage(QWidget* parent) : EditorsPage(launcher::ReleaseSource::fromBuild(), parent) {}

// Members initialise in the order the class declares them, so source_ must stay declared before
// installer_ and registry_, which both read its install root. Buttons built here start jobs on
// installer_, and its signals, connected at the end, update the message, the busy row and the
// lists.
EditorsPage::EditorsPage(launcher::ReleaseSource source, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      installer_(new EditorInstaller(source_.installRoot, this)),
      registry_(std::make_unique<launcher::EditorRegistry>(source_.installRoot))
{
    installer_->setPublicKey(source_.publicKey);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(30, 26, 30, 20);
    layout->setSpacing(16);

    layout->addWidget(pageTitle(tr("Editors")));
    // Messages name paths (a program that would not start): they wrap inside a long
    // folder name rather than widen the page.
    message_ = new WrappingLabel;
    message_->setObjectName(QStringLiteral("message"));
    message_->hide();
    layout->addWidget(message_);

    auto* busyRow = new QHBoxLayout;
    progress_ = new QProgressBar;
    progress_->hide();
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->hide();
    // Only passes the request on. The progress bar and this button stay visible until one of the
    // installer's reports calls hideBusy().
    connect(cancel_, &QPushButton::clicked, this, [this] { installer_->cancel(); });
    busyRow->addWidget(progress_, 1);
    busyRow->addWidget(cancel_);
    layout->addLayout(busyRow);

    installedList_ = new QVBoxLayout;
    installedList_->setSpacing(6);
    layout->addWidget(makeCard(QStringLiteral("editorsCard"), tr("Installed"),
                               tr("Each project opens in the editor version it was made with. Versions are installed "
                                  "side by side in %1.")
                                   .arg(installer_->installRoot()),
                               8, installedList_));

    auto* available = new QVBoxLayout;
    available->setSpacing(6);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addStretch();
    auto* refresh = new QPushButton(tr("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &EditorsPage::refreshFeed);
    refreshRow->addWidget(refresh);
    available->addLayout(refreshRow);

    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel(tr("Show")));
    channelBox_ = new QComboBox;
    // The page scrolls: a wheel turn over the box must not switch the channel.
    app::takeWheelOnlyWithFocus(*channelBox_);
    // The entry's data is the channel's enum value, which channel() casts back. Entries can
    // therefore be reordered or translated freely, but each needs this data.
    channelBox_->addItem(tr("Stable releases"), static_cast<int>(Channel::Stable));
    channelBox_->addItem(tr("Stable and beta"), static_cast<int>(Channel::Beta));
    channelBox_->addItem(tr("Everything, including alpha"), static_cast<int>(Channel::Alpha));
    // findData() gives -1 for a stored channel without an entry, and max() turns that into entry
    // 0, the stable releases. This runs before the connect below: otherwise restoring the choice
    // could call rebuild() while installLatest_ and releaseList_ do not exist yet.
    channelBox_->setCurrentIndex(
        std::max(0, channelBox_->findData(static_cast<int>(launcher::EditorRegistry::preferredChannel()))));
    // A channel change asks for no new feed: rebuild() filters the manifest already held.
    connect(channelBox_, &QComboBox::currentIndexChanged, this, [this] {
        launcher::EditorRegistry::setPreferredChannel(channel());
        rebuild();
    });
    channelRow->addWidget(channelBox_);
    channelRow->addStretch();
    installLatest_ = new QPushButton(tr("Install Latest"));
    installLatest_->setProperty(theme::kAccent, true);
    connect(installLatest_, &QPushButton::clicked, this, [this] {
        if (!manifest_) {
            return;
        }
        // The latest release is looked up at the click, so it follows the manifest and channel of
        // that moment. install() gets a copy because the pointer comes from manifest_, which a
        // newly arrived feed replaces.
        if (const ReleaseInfo* latest = manifest_->latest(launcher::currentPlatform(), channel())) {
            install(ReleaseInfo(*latest));
        }
    });
    channelRow->addWidget(installLatest_);
    available->addLayout(channelRow);

    auto* supportRow = new QHBoxLayout;
    auto* supportLabel = new QLabel(tr("Also install build support for"));
    supportLabel->setToolTip(tr("Lets the editor export games for that platform (about the size of an editor)."));
    supportRow->addWidget(supportLabel);
    for (const QString& platform : launcher::supportedPlatforms()) {
        // Support for the computer's own platform is not offered; the installed list names that
        // platform for each installed editor anyway.
        if (platform == launcher::currentPlatform()) {
            continue;
        }
        auto* box = new QCheckBox(launcher::platformTitle(platform));
        // install() reads the platform's identifier back from this property, so the visible title
        // can change without affecting which package is fetched.
        box->setProperty("platform", platform);
        supportBoxes_.append(box);
        supportRow->addWidget(box);
    }
    supportRow->addStretch();
    available->addLayout(supportRow);
    releaseList_ = new QVBoxLayout;
    releaseList_->setSpacing(6);
    available->addLayout(releaseList_);
    layout->addWidget(makeCard(QStringLiteral("editorsCard"), tr("Available"),
                               tr("Releases published to the release feed. Downloads are checked against the SHA-256 "
                                  "in the feed%1.")
                                   .arg(feedCheckText(!source_.publicKey.isEmpty(), launcher::unsignedFeedsAllowed())),
                               8, available));
    layout->addStretch();

    // The page keeps its own copy, as the signal's reference need not outlive the call. Pointers
    // taken from the previous manifest are invalid from here on.
    connect(installer_, &EditorInstaller::manifestReady, this, [this](const ReleaseManifest& manifest) {
        manifest_ = std::make_unique<ReleaseManifest>(manifest);
        feedMessage_.clear();
        rebuild();
    });
    // A failed refresh also drops the releases loaded earlier, because rebuildReleases() shows
    // feedMessage_ only while there is no manifest.
    connect(installer_, &EditorInstaller::manifestFailed, this, [this](const QString& error) {
        manifest_.reset();
        feedMessage_ = error;
        rebuild();
    });
    // The first report ends the busy animation that showBusy() started with an empty range.
    // Progress is counted in thousandths because byte counts can exceed the bar's int range:
    // 50,000,000 of 200,000,000 bytes gives 250. An unknown total of 0 leaves the bar at 0 and
    // avoids a division by zero.
    connect(installer_, &EditorInstaller::progress, this, [this](qlonglong received, qlonglong total) {
        progress_->setRange(0, 1000);
        progress_->setValue(total > 0 ? static_cast<int>(received * 1000 / total) : 0);
        progress_->setFormat(QStringLiteral("%1 / %2").arg(megabytes(received), megabytes(total)));
    });
    // continuePendingSupport() has to come last: it may start the next job, whose message and busy
    // row would otherwise be overwritten by the lines above it.
    connect(installer_, &EditorInstaller::installCompleted, this, [this](const InstalledEditor& editor) {
        hideBusy();
        showMessage(tr("Orvane %1 is installed.").arg(editor.version), false);
        rebuild();
        emit editorsChanged();
        continuePendingSupport(editor.version);
    });
    // Closes the loop for queued platforms: each finished one starts the next through
    // continuePendingSupport() until the queue is empty.
    connect(installer_, &EditorInstaller::platformSupportInstalled, this,
            [this](const QString& version, const QString& platform) {
                hideBusy();
                showMessage(
                    tr("Orvane %1 can now export games for %2.").arg(version, launcher::platformTitle(platform)),
                    false);
                rebuild();
                emit editorsChanged();
                continuePendingSupport(version);
            });
    // One failure ends the whole chain. Without clearing the queue, a later job for the same
    // version would go on to install the platforms left over from this one.
    connect(installer_, &EditorInstaller::installFailed, this, [this](const QString& error) {
        hideBusy();
        pendingSupportPlatforms_.clear();
        showMessage(error, true);
        rebuild();
    });
    rebuild();
}

// Defined here because destroying the unique_ptr members needs the complete EditorRegistry and
// ReleaseManifest types, which this file includes.
EditorsPage::~EditorsPage() = default;

// Setting feedRequested_ first keeps later showings from asking again, whatever the outcome; after
// that only the Refresh button fetches.
void EditorsPage::refreshFeed()
{
    feedRequested_ = true;
    if (source_.feedUrl.isEmpty()) {
        feedMessage_ = tr("This build has no release feed (configure with -DORVANE_RELEASE_FEED=<url>).");
        rebuild();
        return;
    }
    // Visible only while no manifest is held. During a later refresh the old releases stay listed
    // until the reply replaces or drops them.
    feedMessage_ = tr("Loading…");
    rebuild();
    installer_->fetchManifest(QUrl::fromUserInput(source_.feedUrl));
}

// Shows `text` in the error or the success look; an empty text hides the label. The style is
// chosen by dynamic properties, which Qt does not re-evaluate on its own, hence the repolish after
// setting them.
void EditorsPage::showMessage(const QString& text, bool error)
{
    message_->setText(text);
    message_->setProperty(theme::kError, error);
    message_->setProperty(theme::kSuccess, !error);
    theme::repolish(*message_);
    message_->setVisible(!text.isEmpty());
}

// Each showing redraws the lists, which picks up editors added or removed while the page was
// hidden. The feed is fetched on the first showing only, and not at all without an address;
// pressing Refresh then explains why.
void EditorsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    rebuild();
    if (!feedRequested_ && !source_.feedUrl.isEmpty()) {
        refreshFeed();
    }
}

// Recreates all rows of both lists. Call it after any change to the manifest, the feed message,
// the installed editors or the installer's busy state, since the rows are snapshots and do not
// update themselves.
void EditorsPage::rebuild()
{
    rebuildInstalled();
    rebuildReleases();
}

Channel EditorsPage::channel() const
{
    return static_cast<Channel>(channelBox_->currentData().toInt());
}

// Starts installing `release` and queues the ticked build support to follow it. With two platforms
// ticked, three jobs run in turn: the editor, then the first platform after installCompleted, then
// the second after platformSupportInstalled.
void EditorsPage::install(const ReleaseInfo& release)
{
    const launcher::PackageInfo* package = release.packageFor(launcher::currentPlatform());
    if (!package) {
        return;
    }
    pendingSupportVersion_ = release.version;
    pendingSupportPlatforms_.clear();
    for (const QCheckBox* box : supportBoxes_) {
        const QString platform = box->property("platform").toString();
        // A ticked platform that this release has no package for is left out without a message.
        if (box->isChecked() && release.packageFor(platform)) {
            pendingSupportPlatforms_.append(platform);
        }
    }
    showMessage(tr("Installing Orvane %1…").arg(release.version), false);
    showBusy();
    installer_->install(release, *package);
    // Redrawn after the job has started, so that buttons which depend on installer_->busy()
    // reflect it.
    rebuild();
}

// Reached from an editor's support menu and from continuePendingSupport(). The package is looked
// up again by version at this point, because the feed may have changed since the menu was built or
// the platform was queued.
void EditorsPage::installSupport(const InstalledEditor& editor, const QString& platform)
{
    const ReleaseInfo* release = manifest_ ? manifest_->find(editor.version) : nullptr;
    const launcher::PackageInfo* package = release ? release->packageFor(platform) : nullptr;
    if (!package) {
        showMessage(tr("The release feed has no %1 package of Orvane %2.")
                        .arg(launcher::platformTitle(platform), editor.version),
                    true);
        return;
    }
    showMessage(tr("Installing %1 build support for Orvane %2…").arg(launcher::platformTitle(platform), editor.version),
                false);
    showBusy();
    // Copies: the manifest may be replaced by a feed that arrives while the job runs.
    installer_->installPlatformSupport(editor, ReleaseInfo(*release), launcher::PackageInfo(*package));
    rebuild();
}

void EditorsPage::continuePendingSupport(const QString& version)
{
    if (version != pendingSupportVersion_ || pendingSupportPlatforms_.isEmpty()) {
        return;
    }
    // The support job needs the installed editor's record, which did not exist when install()
    // filled the queue. If the editor cannot be found, the remaining platforms are dropped.
    const std::optional<InstalledEditor> editor = installer_->find(version);
    if (!editor) {
        pendingSupportPlatforms_.clear();
        return;
    }
    // Taken off the queue before the job starts, so its completion report finds only the platforms
    // still to do.
    installSupport(*editor, pendingSupportPlatforms_.takeFirst());
}

// A range from 0 to 0 makes the bar show activity without a percentage until the first progress
// report sets a real range.
void EditorsPage::showBusy()
{
    progress_->setRange(0, 0);
    progress_->show();
    cancel_->show();
}

void EditorsPage::hideBusy()
{
    progress_->hide();
    cancel_->hide();
}

} // namespace orvane::app
