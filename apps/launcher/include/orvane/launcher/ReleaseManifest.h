#pragma once

// The release feed: the signed JSON document ("format" "orvane.releases", "version"
// 1) that lists every published editor release, its package per platform and, for
// delta updates, the release's file list and the feed's blob folder. parse reads
// the feed's bytes (after the installer has checked their signature) into plain
// values, with every URL resolved against the address the feed came from and the
// releases sorted newest first (compareVersions).
//
// parse validates the whole document and fails at the first fault with one fixed
// message per kind, never with a partial manifest and never by throwing; members of
// the wrong JSON type fail like a missing or bad value of the same member. The
// queries return pointers into the object they are called on, valid while it is
// neither changed nor destroyed. Values are independent; no shared state.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <orvane/core/Error.h>
#include <orvane/launcher/Channel.h>
#include <orvane/launcher/Export.h>
#include <orvane/launcher/Fwd.h>

namespace orvane::launcher {

// One downloadable package of a release.
struct ORVANE_LAUNCHER_API PackageInfo {
    QString platform;       // the key it stands under in "packages", e.g. "windows-x64"
    QUrl url;               // the zip, resolved against the feed URL
    std::uint64_t size = 0; // never 0 in a parsed feed
    QByteArray sha256;      // 64 lower-case hexadecimal digits

    // The release's file list, for delta updates: filesUrl is empty when the package
    // has no usable "files" block. blobsUrl is the feed's blob folder, set for every
    // package with a "files" object.
    QUrl filesUrl;
    std::uint64_t filesSize = 0;
    QByteArray filesSha256;
    QUrl blobsUrl;

    bool supportsDelta() const;
};

// One published release.
struct ORVANE_LAUNCHER_API ReleaseInfo {
    QString version; // passes isValidVersion
    QString channel = QStringLiteral("stable"); // as the feed gives it; read by channelFromName
    QString date;    // display text
    QString notes;
    std::vector<PackageInfo> packages; // ascending byte order of their platform names

    // The first package for exactly this platform name, or null.
    const PackageInfo* packageFor(const QString& platform) const;
};

struct ORVANE_LAUNCHER_API ReleaseManifest {
    std::vector<ReleaseInfo> releases; // newest first

    // Reads a feed. Errors (the first that applies):
    //   "the release feed is not valid JSON" (also a top level that is not an object)
    //   "not a Orvane release feed"
    //   "unsupported release feed version <the value's JSON text>"
    //   "the release feed has no 'releases' list"
    //   "release entry is not an object"
    //   "invalid release version '<version>'"
    //   "release <version> has no packages"
    //   "package <platform> of <version> is malformed"
    //   "package <platform> of <version> needs url, size and sha256"
    static Result<ReleaseManifest> parse(const QByteArray& feed, const QUrl& feedUrl);

    // The first release with exactly this version, or null.
    const ReleaseInfo* find(const QString& version) const;

    // Releases offered on `channel` (their channel text at most as unstable) that have
    // a package for `platform`, newest first.
    std::vector<const ReleaseInfo*> visible(const QString& platform, Channel channel) const;

    // The first of visible(platform, channel), or null.
    const ReleaseInfo* latest(const QString& platform, Channel channel) const;
};

} // namespace orvane::launcher
