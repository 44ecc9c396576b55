/*
 * Gathers feed address, public key, install root and web site into one value for the launcher.
 */
#include <orvane/launcher/ReleaseSource.h>

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/launcher/ReleaseSignature.h>

#include "ReleaseBuildOptions.h"

namespace orvane::launcher {

ReleaseSource ReleaseSource::fromBuild()
{
    return {EditorRegistry::feedUrl(), releasePublicKey(), EditorInstaller::defaultInstallRoot(),
            QString::fromUtf8(detail::webSiteAddress())};
}

bool unsignedFeedsAllowed()
{
    // The detail qualifier is needed: without it this function would call itself.
    return detail::unsignedFeedsAllowed();
}

} // namespace orvane::launcher
