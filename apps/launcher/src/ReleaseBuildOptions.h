#pragma once

// What the build was configured with for releases (ORVANE_RELEASE_KEY and
// ORVANE_RELEASE_FEED), defined in the one source the configure generates.

namespace orvane::launcher::detail {

// The release signer's public key as the Base64 text the build was given; empty
// when the build has none.
const char* releaseKeyText();

// The address of the release feed that this build reads.
const char* releaseFeedAddress();

} // namespace orvane::launcher::detail
