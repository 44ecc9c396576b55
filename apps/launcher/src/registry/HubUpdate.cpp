#include <orvane/launcher/HubUpdate.h>

#include <algorithm>

#include <orvane/launcher/ReleaseManifest.h>
#include <orvane/launcher/Version.h>

namespace orvane::launcher {

std::optional<QString> hubUpdateAvailable(const ReleaseManifest& manifest, const QString& currentVersion,
                                          Channel channel, const QString& platform, const QString& skippedVersion)
{
    if (!isValidVersion(currentVersion)) {
        return std::nullopt;
    }
    const Channel effective = std::max(channel, channelOfVersion(currentVersion));
    const ReleaseInfo* newest = manifest.latest(platform, effective);
    if (newest == nullptr || compareVersions(newest->version, currentVersion) <= 0 ||
        newest->version == skippedVersion) {
        return std::nullopt;
    }
    return newest->version;
}

} // namespace orvane::launcher
