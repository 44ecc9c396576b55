#include <orvane/test/TestApplication.h>

#include <filesystem>

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>

#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>

namespace orvane::test {
namespace {

// Lives until the process ends: Qt keeps using the folder while the application does.
struct RuntimeFolder {
    RuntimeFolder() : variable("XDG_RUNTIME_DIR", folder.path().string())
    {
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    TempDir folder;
    ScopedVariable variable;
};

} // namespace

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "orvane_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        static const RuntimeFolder runtime;
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
        return new QApplication(argc, argv);
    }();
    return *application;
}

bool onX11()
{
    testApplication();
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace orvane::test
