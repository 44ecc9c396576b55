// The hub's one look at the release feed per window: is there a newer hub than this
// one? The answer comes as a notice the user may act on, skip for that version, or
// put off; a feed that cannot be read or verified is only logged.

#include <orvane/hub/HubWindow.h>

#include <optional>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <orvane/core/Log.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/launcher/HubUpdate.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/launcher/ReleaseManifest.h>

#include "HubText.h"

namespace orvane::app {
namespace {

const QString kSkippedUpdateKey = QStringLiteral("hub/skippedUpdate");

} // namespace

void HubWindow::checkForHubUpdate()
{
    if (source_.feedUrl.isEmpty()) {
        return;
    }
    // Headless runs (tests, tools) never ask the network.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        return;
    }
    // Set at all, even to nothing: the user or the packager turned the check off.
    if (qEnvironmentVariableIsSet("ORVANE_NO_UPDATE_CHECK")) {
        return;
    }
    // A child of the window: a window closed before the feed arrives takes it along,
    // and no notice follows.
    auto* installer = new launcher::EditorInstaller(source_.installRoot, this);
    installer->setPublicKey(source_.publicKey);
    connect(installer, &launcher::EditorInstaller::manifestFailed, this, [installer](const QString& error) {
        log::info("Hub", "update check skipped: {}", error.toStdString());
        installer->deleteLater();
    });
    connect(installer, &launcher::EditorInstaller::manifestReady, this,
            [this, installer](const launcher::ReleaseManifest& manifest) {
                installer->deleteLater();
                offerHubUpdate(manifest);
            });
    installer->fetchManifest(QUrl::fromUserInput(source_.feedUrl));
}

void HubWindow::offerHubUpdate(const launcher::ReleaseManifest& manifest)
{
    const QString skipped = QSettings().value(kSkippedUpdateKey).toString();
    const std::optional<QString> offered = launcher::hubUpdateAvailable(
        manifest, hubVersionText(), launcher::EditorRegistry::preferredChannel(), launcher::currentPlatform(), skipped);
    if (!offered) {
        return;
    }
    const QString version = *offered;
    log::info("Hub", "Orvane Hub {} is available (running {})", version.toStdString(), hubVersionText().toStdString());

    auto* box = new QMessageBox(QMessageBox::Information, tr("Orvane Hub update"),
                                tr("<b>Orvane Hub %1 is available.</b><br>You are using %2.")
                                    .arg(version.toHtmlEscaped(), hubVersionText().toHtmlEscaped()),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::RichText);
    box->setInformativeText(
        tr("Download it from the website and install it over this one. Your editors and projects stay as they are."));
    QPushButton* download = box->addButton(tr("Download"), QMessageBox::AcceptRole);
    QPushButton* skip = box->addButton(tr("Skip This Version"), QMessageBox::RejectRole);
    QPushButton* later = box->addButton(tr("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    // Escape and the close button mean "Later", never a skip.
    box->setEscapeButton(later);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString webSite = source_.webSite;
    connect(box, &QMessageBox::buttonClicked, this, [download, skip, version, webSite](QAbstractButton* clicked) {
        if (clicked == download) {
            QUrl page(webSite);
            // Only a web page: the build's address is handed to the desktop's browser.
            if (page.isValid() && (page.scheme() == u"https" || page.scheme() == u"http")) {
                page.setFragment(QStringLiteral("download"));
                QDesktopServices::openUrl(page);
            }
        } else if (clicked == skip) {
            QSettings().setValue(kSkippedUpdateKey, version);
        }
    });
    box->open();
}

} // namespace orvane::app
