/*
 * Names the platform of this build, the platforms on offer and their display titles.
 */
#include <orvane/launcher/Platforms.h>

namespace orvane::launcher {

QString currentPlatform()
{
#if defined(_WIN32)
    // Decided at compile time; a build for anything but Windows reports linux-x64.
    return QStringLiteral("windows-x64");
#else
    return QStringLiteral("linux-x64");
#endif
}

QStringList supportedPlatforms()
{
    return {QStringLiteral("linux-x64"), QStringLiteral("windows-x64")};
}

QString platformTitle(const QString& platform)
{
    // Only the prefix counts, so "windows-arm64" also gives "Windows"; an unknown platform comes
    // back unchanged.
    if (platform.startsWith(u"windows")) {
        return QStringLiteral("Windows");
    }
    if (platform.startsWith(u"linux")) {
        return QStringLiteral("Linux");
    }
    if (platform.startsWith(u"macos")) {
        return QStringLiteral("macOS");
    }
    return platform;
}

} // namespace orvane::launcher
