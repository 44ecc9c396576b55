/*
 * Takes a windowed run from the display check to an ordered shutdown. The display is checked
 * before Qt is constructed; then the QApplication, the AppContext and the Application are built in
 * that order, each kept in a unique_ptr so that both ways out after that can destroy them in
 * reverse by hand. The mode picks what is shown first, and the event loop does the rest.
 */
#include "Windowed.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QTimer>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/collab/CollabPreferences.h>
#include <orvane/core/Log.h>
#include <orvane/core/Platform.h>
#include <orvane/editor/EditorWindow.h>

#include "Application.h"
#include "BuildIdentity.h"
#include "ExitCodes.h"

namespace orvane::app {
namespace {

// Qt aborts the process when it finds no display; say so plainly instead.
bool haveDisplay()
{
    // Only the variables are looked at and no connection is tried: QT_QPA_PLATFORM=offscreen
    // passes with DISPLAY unset. An empty value counts as unset.
    for (const std::string_view name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const auto value = platform::environmentVariable(name);
        if (value && !value->empty()) {
            return true;
        }
    }
    return false;
}

// Hosting asked for on the command line; a failure is logged and the editor stays.
void hostFromCommandLine(editor::EditorWindow& window, const AppOptions& options)
{
    const collab::CollabPreferences preferences = collab::CollabPreferences::load();
    editor::EditorWindow::HostOptions host;
    // Dereferenced without a test: the caller must have seen that hostPort is set.
    host.port = *options.hostPort;
    // A user from the options wins over the saved name. The password comes from the options alone,
    // the public address from the preferences alone.
    host.displayName = options.user.empty() ? preferences.name : QString::fromStdString(options.user);
    host.password = QString::fromStdString(options.password);
    host.publicAddress = preferences.publicAddress;
    if (std::expected<void, Error> hosted = window.startHosting(host); !hosted) {
        log::error("Collab", "cannot host: {}", hosted.error().message);
    }
}

} // namespace

int runWindowed(int& argc, char** argv, AppOptions options, Flavor flavor)
{
    if (!haveDisplay()) {
        std::fputs("error: no display: windowed modes need an X11 or Wayland display (use --headless)\n", stderr);
        return kExitFailure;
    }

    // Qt keeps referring to argc and argv for as long as the application object lives, which is
    // why argc arrives by reference and is not a local copy.
    auto qtApplication = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(kQtIdentity);
    QCoreApplication::setOrganizationName(kQtIdentity);
    // Has to run before the context is built and the mode is read, so that both work from the
    // options as the preferences leave them.
    Preferences::load().applyTo(options);
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(kProductVersion.data(), static_cast<qsizetype>(kProductVersion.size())));
    QApplication::setWindowIcon(theme::icon(QStringLiteral("logo")));
    theme::apply(*qtApplication);

    auto context = std::make_unique<AppContext>(options);
    auto application = std::make_unique<Application>(*context);
    application->setExternalEditors(flavor == Flavor::Hub);

    switch (options.mode) {
    case AppOptions::Mode::Hub:
        application->showHub();
        break;
    case AppOptions::Mode::Editor:
        // A project that does not open leaves the hub showing with the reason.
        if (application->openEditor(QString::fromStdString(options.project)) && options.hostPort) {
            // Reached only after openEditor returned true, since editor() is dereferenced here.
            // When the project does not open, the host port goes unused.
            hostFromCommandLine(*application->editor(), options);
        }
        break;
    case AppOptions::Mode::Play:
        if (!application->runPlayer(QString::fromStdString(options.project))) {
            // A player that does not start ends the process without entering the event loop, so
            // the teardown at the end of the function is repeated here in the same order.
            application.reset();
            context.reset();
            qtApplication.reset();
            return kExitFailure;
        }
        break;
    case AppOptions::Mode::Join: {
        const QString name =
            options.user.empty() ? collab::CollabPreferences::load().name : QString::fromStdString(options.user);
        // Once the event loop runs, so the busy dialog and the windows have one.
        QTimer::singleShot(0, application.get(),
                           [application = application.get(), address = QString::fromStdString(options.joinAddress),
                            name, password = QString::fromStdString(options.password)] {
                               // The strings are captured by value because this runs after the
                               // case's scope has ended. The application is also the timer's
                               // context object, so the pending call is dropped if it is destroyed
                               // first.
                               application->joinSessionAt(address, name, password);
                           });
        break;
    }
    case AppOptions::Mode::Headless:
        break;
    }
    const int result = QApplication::exec();
    // Windows first, then the GPU objects they drew with, then Qt.
    application.reset();
    context.reset();
    qtApplication.reset();
    return result;
}

} // namespace orvane::app
