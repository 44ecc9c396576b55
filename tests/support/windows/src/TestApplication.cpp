#include <orvane/test/TestApplication.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>

#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>

namespace orvane::test {
namespace {

// A D-Bus address names a path with every byte outside a small set as %XX.
std::string busAddressOf(const std::filesystem::path& socket)
{
    std::string address = "unix:path=";
    for (const unsigned char byte : socket.string()) {
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= 'A' && byte <= 'Z') || byte == '-' || byte == '_' || byte == '/' || byte == '.' ||
                           byte == '*';
        if (plain) {
            address += static_cast<char>(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02x", byte);
            address += escaped;
        }
    }
    return address;
}

// Lives until the process ends: Qt keeps using the folder while the application does.
// The session bus is named as a socket in that folder where nothing listens, so a
// test never reaches the desktop's bus, and libdbus never forks to start a bus of
// its own (under AddressSanitizer a fork while another thread allocates can hang).
struct RuntimeFolder {
    RuntimeFolder()
        : variable("XDG_RUNTIME_DIR", folder.path().string()),
          sessionBus("DBUS_SESSION_BUS_ADDRESS", busAddressOf(folder.path() / "bus"))
    {
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    TempDir folder;
    ScopedVariable variable;
    ScopedVariable sessionBus;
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
