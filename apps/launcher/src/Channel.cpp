/*
 * Maps channels to names and back, and derives a channel from a version's pre-release text.
 */
#include <orvane/launcher/Channel.h>

namespace orvane::launcher {

Channel channelFromName(const QString& name)
{
    if (name == u"stable") {
        return Channel::Stable;
    }
    if (name == u"beta") {
        return Channel::Beta;
    }
    // Names match exactly, so an unknown or differently cased one such as "Beta" falls to Alpha.
    return Channel::Alpha;
}

QString channelName(Channel channel)
{
    switch (channel) {
    case Channel::Stable:
        return QStringLiteral("stable");
    case Channel::Beta:
        return QStringLiteral("beta");
    default:
        return QStringLiteral("alpha");
    }
}

Channel channelOfVersion(const QString& version)
{
    const qsizetype dash = version.indexOf(u'-');
    // A dash with nothing after it ("1.0.0-") counts as no pre-release, as in compareVersions.
    if (dash < 0 || dash + 1 == version.size()) {
        return Channel::Stable;
    }
    const QStringView preRelease = QStringView(version).sliced(dash + 1);
    // Prefix match: "1.0.0-rc.1" and "1.0.0-beta3" give Beta, "1.0.0-dev" gives Alpha.
    if (preRelease.startsWith(u"beta") || preRelease.startsWith(u"rc")) {
        return Channel::Beta;
    }
    return Channel::Alpha;
}

} // namespace orvane::launcher
