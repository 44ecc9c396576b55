#include "Windowed.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include <QApplication>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/Platform.h>

#include "Application.h"
#include "BuildIdentity.h"
#include "ExitCodes.h"

namespace orvane::app {
namespace {

// Qt aborts the process when it finds no display; say so plainly instead.
bool haveDisplay()
{
    for (const std::string_view name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const auto value = platform::environmentVariable(name);
        if (value && !value->empty()) {
            return true;
        }
    }
    return false;
}

} // namespace

int runWindowed(int& argc, char** argv, AppOptions options, Flavor flavor)
{
    // The hub, editor and session windows are not part of this build yet.
    if (options.mode != AppOptions::Mode::Play) {
        std::fputs("error: windowed modes are not available in this build\n", stderr);
        return kExitFailure;
    }
    if (!haveDisplay()) {
        std::fputs("error: no display: windowed modes need an X11 or Wayland display (use --headless)\n", stderr);
        return kExitFailure;
    }

    auto qtApplication = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(kQtIdentity);
    QCoreApplication::setOrganizationName(kQtIdentity);
    Preferences::load().applyTo(options);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(kProductVersion.data(),
                                                              static_cast<qsizetype>(kProductVersion.size())));
    QApplication::setWindowIcon(theme::icon(QStringLiteral("logo")));
    theme::apply(*qtApplication);

    auto context = std::make_unique<AppContext>(options);
    auto application = std::make_unique<Application>(*context);
    application->setExternalEditors(flavor == Flavor::Hub);

    if (!application->runPlayer(QString::fromStdString(options.project))) {
        application.reset();
        context.reset();
        qtApplication.reset();
        return kExitFailure;
    }
    const int result = QApplication::exec();
    // Windows first, then the GPU objects they drew with, then Qt.
    application.reset();
    context.reset();
    qtApplication.reset();
    return result;
}

} // namespace orvane::app
