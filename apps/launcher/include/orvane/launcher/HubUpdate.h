#pragma once

// Whether the running hub has a newer release to offer. Pure function, thread-safe.

#include <optional>

#include <QString>

#include <orvane/launcher/Channel.h>
#include <orvane/launcher/Export.h>
#include <orvane/launcher/Fwd.h>

namespace orvane::launcher {

// The newest release for the platform on the less stable of `channel` and the
// running version's own channel (a pre-release build also sees its own channel),
// when it is newer than currentVersion and not skippedVersion. Only that newest
// release is considered: an older one is never offered in its place. Nothing for
// a currentVersion that is no valid version.
ORVANE_LAUNCHER_API std::optional<QString> hubUpdateAvailable(const ReleaseManifest& manifest,
                                                              const QString& currentVersion, Channel channel,
                                                              const QString& platform, const QString& skippedVersion);

} // namespace orvane::launcher
