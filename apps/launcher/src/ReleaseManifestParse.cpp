// Reading the release feed: the document, then each release, then each package.
// Every stage returns the first fault as the feed's error.

#include <orvane/launcher/ReleaseManifest.h>

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/launcher/Version.h>

#include "JsonMembers.h"
#include "Sha256Text.h"

namespace orvane::launcher {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kFeedFormat = "orvane.releases";
constexpr int kFeedVersion = 1;

// A feed-relative or absolute location. An empty text names nothing (resolving it
// would give the feed's own address).
QUrl resolveLocation(const QUrl& feedUrl, const QString& location)
{
    if (location.isEmpty()) {
        return {};
    }
    // An absolute location replaces the feed's address, a relative one is resolved against it.
    // Tolerant mode encodes stray characters such as spaces instead of rejecting the address.
    return feedUrl.resolved(QUrl(location, QUrl::TolerantMode));
}

bool namesSomething(const QUrl& url)
{
    // A default-constructed QUrl is empty, so an address that was never set fails here.
    return url.isValid() && !url.isEmpty();
}

// The optional "files" block: a package without a usable one is kept, without
// delta updates.
void readFileList(const Json& files, const QUrl& feedUrl, const QUrl& blobsUrl, PackageInfo& package)
{
    const auto location = textMember(files, "url");
    const auto size = jsonCountMember(files, "size");
    const auto sha256 = textMember(files, "sha256");
    package.filesSize = size.value_or(0);
    package.filesSha256 = sha256.value_or(QString()).toUtf8().toLower();
    package.blobsUrl = blobsUrl;
    // The address is set last, and only beside a non-zero size and a well-formed hash, because
    // supportsDelta looks at nothing else. The hash was lowered above since isSha256Text refuses
    // upper-case digits. A bad block is no error: the package merely goes without a file list
    // address.
    if (location && package.filesSize != 0 && isSha256Text(package.filesSha256)) {
        package.filesUrl = resolveLocation(feedUrl, *location);
    }
}

// Reads one member of "packages", whose key is the platform. The key is taken as it stands, not
// checked against supportedPlatforms, so a feed may list platforms this launcher does not know.
Result<PackageInfo> readPackage(const std::string& platform, const Json& value, const QString& version,
                                const QUrl& feedUrl, const QUrl& blobsUrl)
{
    PackageInfo package;
    package.platform = QString::fromStdString(platform);
    if (!value.is_object()) {
        return makeError("package {} of {} is malformed", platform, version.toStdString());
    }
    const auto location = textMember(value, "url");
    const auto size = jsonCountMember(value, "size");
    const auto sha256 = textMember(value, "sha256");
    if (location) {
        package.url = resolveLocation(feedUrl, *location);
    }
    package.size = size.value_or(0);
    package.sha256 = sha256.value_or(QString()).toUtf8().toLower();
    // Mistyped members have turned into an empty address, a zero size or an empty hash by now, so
    // this one check catches them along with values that are present but unusable.
    if (!namesSomething(package.url) || package.size == 0 || !isSha256Text(package.sha256)) {
        return makeError("package {} of {} needs url, size and sha256", platform, version.toStdString());
    }
    // A "files" member that is absent or no object ("files": []) is passed over, and the package
    // stays usable without it.
    if (const Json* files = jsonMember(value, "files"); files != nullptr && files->is_object()) {
        readFileList(*files, feedUrl, blobsUrl, package);
    }
    return package;
}

Result<ReleaseInfo> readRelease(const Json& value, const QUrl& feedUrl, const QUrl& blobsUrl)
{
    if (!value.is_object()) {
        return makeError("release entry is not an object");
    }
    ReleaseInfo release;
    const auto version = textMember(value, "version");
    // An absent version reads as empty text, which isValidVersion refuses, so it ends here too.
    if (!version || !isValidVersion(*version)) {
        const Json* member = jsonMember(value, "version");
        // Text is quoted as it is, any other type as JSON: a version given as the number 5 reports
        // '5'.
        return makeError("invalid release version '{}'",
                         (version ? *version : jsonText(member != nullptr ? *member : Json())).toStdString());
    }
    release.version = *version;

    const auto channel = textMember(value, "channel", "stable");
    const auto date = textMember(value, "date");
    const auto notes = textMember(value, "notes");
    // Absent members have defaults ("stable" and empty texts), so only a member of the wrong type
    // fails. The channel's text is not checked here; channelFromName later reads an unknown one as
    // Alpha.
    if (!channel || !date || !notes) {
        return makeError("release entry is not an object");
    }
    release.channel = *channel;
    release.date = *date;
    release.notes = *notes;

    const Json* packages = jsonMember(value, "packages");
    // An empty object passes: such a release has a package for no platform, so visible never
    // offers it.
    if (packages == nullptr || !packages->is_object()) {
        return makeError("release {} has no packages", release.version.toStdString());
    }
    // The JSON library keeps object members in ascending byte order of their keys.
    release.packages.reserve(packages->size());
    for (const auto& [platform, entry] : packages->items()) {
        auto package = readPackage(platform, entry, release.version, feedUrl, blobsUrl);
        // One malformed package fails its release, and through parse the whole feed.
        if (!package) {
            return std::unexpected(std::move(package.error()));
        }
        release.packages.push_back(std::move(*package));
    }
    return release;
}

} // namespace

// Checks the header first (format, then version), then reads the entries in feed order, so the
// error is that of the first faulty entry. There is no partial result: a single bad release gives
// an error instead of a manifest.
Result<ReleaseManifest> ReleaseManifest::parse(const QByteArray& feed, const QUrl& feedUrl)
{
    const auto document = parseJson(std::string_view(feed.constData(), static_cast<std::size_t>(feed.size())));
    if (!document || !document->is_object()) {
        return makeError("the release feed is not valid JSON");
    }
    if (jsonTextMember(*document, "format") != kFeedFormat) {
        return makeError("not a Orvane release feed");
    }
    // The integer test is needed besides the comparison: the JSON library holds 1.0 equal to 1, so
    // a fractional number type would otherwise pass. An absent version is reported as 0.
    if (const Json* version = jsonMember(*document, "version");
        version == nullptr || !version->is_number_integer() || *version != kFeedVersion) {
        return makeError("unsupported release feed version {}",
                         version != nullptr ? jsonText(*version).toStdString() : std::string("0"));
    }
    const Json* releases = jsonMember(*document, "releases");
    if (releases == nullptr || !releases->is_array()) {
        return makeError("the release feed has no 'releases' list");
    }
    const auto blobs = textMember(*document, "blobs", "blobs/");
    if (!blobs) {
        return makeError("not a Orvane release feed");
    }
    // With the default "blobs/", a feed at /a/feed.json gives /a/blobs/. The closing slash
    // matters: resolving a name against an address without one replaces its last segment.
    const QUrl blobsUrl = feedUrl.resolved(QUrl(*blobs, QUrl::TolerantMode));

    ReleaseManifest manifest;
    manifest.releases.reserve(releases->size());
    for (const Json& entry : *releases) {
        auto release = readRelease(entry, feedUrl, blobsUrl);
        if (!release) {
            return std::unexpected(std::move(release.error()));
        }
        manifest.releases.push_back(std::move(*release));
    }
    // latest depends on this order. Repeated versions are kept, and since the sort is stable, find
    // returns the one that came first in the feed.
    std::stable_sort(
        manifest.releases.begin(), manifest.releases.end(),
        [](const ReleaseInfo& a, const ReleaseInfo& b) { return compareVersions(a.version, b.version) > 0; });
    return manifest;
}

} // namespace orvane::launcher
