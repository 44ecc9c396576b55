#pragma once

// What the build was configured with for releases (ORVANE_RELEASE_KEY,
// ORVANE_RELEASE_FEED, ORVANE_WEBSITE and ORVANE_ALLOW_UNSIGNED_FEEDS), defined in the one source
// the configure generates.

namespace orvane::launcher::detail {

// The release signer's public key as the Base64 text the build was given; empty
// when the build has none.
const char* releaseKeyText();

// The address of the release feed that this build reads.
const char* releaseFeedAddress();

// The product's web site; empty when the build was given none.
const char* webSiteAddress();

// Whether a build without a release key accepts feeds that nobody signed. Off by
// default: such a build then refuses every feed. Meant for local work on the hub.
bool unsignedFeedsAllowed();

} // namespace orvane::launcher::detail
