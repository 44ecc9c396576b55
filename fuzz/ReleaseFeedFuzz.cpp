// Release feeds and the texts around them from arbitrary bytes: the feed reader must
// give an error or a manifest that keeps its promises (valid versions, newest first,
// packages with a location, a size and a lower-case SHA-256), never crash or throw;
// signature text decodes to exactly the length asked for or to nothing; version
// ordering is antisymmetric on any text.

#include <cstddef>
#include <cstdint>

#include <orvane/launcher/Channel.h>
#include <orvane/launcher/ReleaseManifest.h>
#include <orvane/launcher/ReleaseSignature.h>
#include <orvane/launcher/Version.h>

#include "LauncherChecks.h"

namespace {

using namespace orvane::launcher;
using orvane::fuzz::isSha256Text;
using orvane::fuzz::require;

void checkManifest(const ReleaseManifest& manifest)
{
    for (std::size_t i = 0; i < manifest.releases.size(); ++i) {
        const ReleaseInfo& release = manifest.releases[i];
        require(isValidVersion(release.version));
        require(i == 0 || compareVersions(manifest.releases[i - 1].version, release.version) >= 0);
        require(manifest.find(release.version) != nullptr);
        for (const PackageInfo& package : release.packages) {
            require(package.url.isValid() && !package.url.isEmpty());
            require(package.size != 0 && isSha256Text(package.sha256));
            require(!package.supportsDelta() || (package.filesSize != 0 && isSha256Text(package.filesSha256)));
            require(release.packageFor(package.platform) != nullptr);
            for (const Channel channel : {Channel::Stable, Channel::Beta, Channel::Alpha}) {
                const auto offered = manifest.visible(package.platform, channel);
                require(offered.empty() == (manifest.latest(package.platform, channel) == nullptr));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto manifest =
            ReleaseManifest::parse(bytes, QUrl("https://releases.example.com/editor/orvane.releases"))) {
        checkManifest(*manifest);
    }

    const QString text = QString::fromUtf8(bytes);
    for (const std::int64_t length : {32, 64}) {
        const auto decoded = decodeBinary(text, length);
        require(!decoded || decoded->size() == length);
    }

    // Two versions: the text before and after the first line break.
    const qsizetype lineBreak = text.indexOf(u'\n');
    const QString a = lineBreak < 0 ? text : text.first(lineBreak);
    const QString b = lineBreak < 0 ? QString() : text.sliced(lineBreak + 1);
    const int order = compareVersions(a, b);
    require(order >= -1 && order <= 1 && compareVersions(b, a) == -order && compareVersions(a, a) == 0);
    require(!isValidVersion(a) || a.size() <= 64);
    (void)channelOfVersion(a);
    return 0;
}
