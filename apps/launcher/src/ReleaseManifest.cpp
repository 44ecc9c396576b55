/*
 * Answers queries on a parsed feed: a release by version, a package by platform, and what a
 * platform and channel may be offered. The pointers returned lead into the manifest's own vectors,
 * so they hold only while the manifest lives and its lists stay unchanged.
 */
#include <orvane/launcher/ReleaseManifest.h>

namespace orvane::launcher {

bool PackageInfo::supportsDelta() const
{
    // readFileList leaves this address empty when the block's size or hash is unusable, so testing
    // it covers the whole block.
    return filesUrl.isValid() && !filesUrl.isEmpty();
}

const PackageInfo* ReleaseInfo::packageFor(const QString& platform) const
{
    for (const PackageInfo& package : packages) {
        if (package.platform == platform) {
            return &package;
        }
    }
    return nullptr;
}

const ReleaseInfo* ReleaseManifest::find(const QString& version) const
{
    for (const ReleaseInfo& release : releases) {
        if (release.version == version) {
            return &release;
        }
    }
    return nullptr;
}

std::vector<const ReleaseInfo*> ReleaseManifest::visible(const QString& platform, Channel channel) const
{
    std::vector<const ReleaseInfo*> offered;
    for (const ReleaseInfo& release : releases) {
        // Relies on the order of Channel's enumerators. A release whose channel name is unknown
        // counts as Alpha.
        if (channelFromName(release.channel) <= channel && release.packageFor(platform) != nullptr) {
            offered.push_back(&release);
        }
    }
    return offered;
}

const ReleaseInfo* ReleaseManifest::latest(const QString& platform, Channel channel) const
{
    const auto offered = visible(platform, channel);
    // The front is the newest because parse sorts the releases newest first and visible keeps
    // their order.
    return offered.empty() ? nullptr : offered.front();
}

} // namespace orvane::launcher
