/*
 * Decodes the build's release key to raw bytes; an absent key and an undecodable one both give an
 * empty array.
 */
#include <orvane/launcher/ReleaseSignature.h>

#include "ReleaseBuildOptions.h"

namespace orvane::launcher {

QByteArray releasePublicKey()
{
    constexpr std::int64_t kKeyBytes = 32;
    return decodeBinary(QString::fromLatin1(detail::releaseKeyText()), kKeyBytes).value_or(QByteArray());
}

} // namespace orvane::launcher
