#pragma once

// The one QCoreApplication of the launcher's test program, made on first use:
// event loops, network replies, processes and settings need it. Its organisation
// and name make the settings file; tests that write settings point its folder at a
// temporary one first.

#include <QCoreApplication>

namespace orvane::launcher {

inline QCoreApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "orvane_launcher_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics may outlive the test's.
    static QCoreApplication* application = [] {
        auto* created = new QCoreApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("OrvaneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("LauncherTests"));
        return created;
    }();
    return *application;
}

} // namespace orvane::launcher
