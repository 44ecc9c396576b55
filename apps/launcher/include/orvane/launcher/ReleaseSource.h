#pragma once

// Where this build's editors come from: the release feed's address, the key its
// signature must verify with, the folder editors are installed in and the product's
// web site (whose download section the hub's update notice opens). fromBuild() gives
// the values the build was configured with (ORVANE_RELEASE_FEED, ORVANE_RELEASE_KEY,
// ORVANE_WEBSITE) and the default install root; tests and tools pass their own.
//
// Whether a feed may go unsigned is not part of it: only the build decides that
// (unsignedFeedsAllowed), so no caller can switch the signature check off. A plain
// value; nothing here fails or keeps state.

#include <QByteArray>
#include <QString>

#include <orvane/launcher/Export.h>

namespace orvane::launcher {

struct ORVANE_LAUNCHER_API ReleaseSource {
    QString feedUrl;      // empty: this build reads no feed, and every feed action is skipped
    QByteArray publicKey; // 32 bytes; empty: no key, so no feed can be verified
    QString installRoot;  // the folder that holds one folder per installed version
    QString webSite;      // the product's web site

    static ReleaseSource fromBuild();
};

// Whether this build accepts feeds that nobody signed when it has no release key
// (the build option ORVANE_ALLOW_UNSIGNED_FEEDS, meant for local work; off by default).
ORVANE_LAUNCHER_API bool unsignedFeedsAllowed();

} // namespace orvane::launcher
