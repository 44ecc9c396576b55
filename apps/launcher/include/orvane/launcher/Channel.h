#pragma once

// Release channels, from most to least stable. Asking for a channel admits every
// more stable one: a release is offered on channel C when its channel's value is
// at most C. Channel texts are compared exactly (case-sensitive); any text other
// than "stable" and "beta" means alpha, so an unknown word never promotes a
// release. Pure functions, thread-safe.

#include <QString>

#include <orvane/launcher/Export.h>
#include <orvane/launcher/Fwd.h>

namespace orvane::launcher {

enum class Channel : int {
    Stable = 0,
    Beta = 1,
    Alpha = 2,
};

// "stable" → Stable, "beta" → Beta, every other text (the empty one and "Beta"
// included) → Alpha.
ORVANE_LAUNCHER_API Channel channelFromName(const QString& name);

// "stable", "beta" or "alpha" (any value outside the enumeration reads as alpha).
ORVANE_LAUNCHER_API QString channelName(Channel channel);

// The channel a version belongs to by its pre-release (the text after the first
// "-"): none → Stable; one starting with "beta" or "rc" → Beta; any other → Alpha.
ORVANE_LAUNCHER_API Channel channelOfVersion(const QString& version);

} // namespace orvane::launcher
