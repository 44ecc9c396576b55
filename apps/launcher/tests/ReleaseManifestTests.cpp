// Reading release feeds and querying them.

#include <orvane/launcher/ReleaseManifest.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane::launcher {
namespace {

using Json = nlohmann::json;

const QUrl kFeedUrl("https://releases.example.com/editor/orvane.releases");
const std::string kSha = std::string(64, 'a');

Json package(const std::string& url = "pkg.zip")
{
    return {{"url", url}, {"size", 1000}, {"sha256", kSha}};
}

Json release(const std::string& version, Json packages = {{"linux-x64", package()}})
{
    return {{"version", version}, {"packages", std::move(packages)}};
}

Json feed(Json releases)
{
    return {{"format", "orvane.releases"}, {"version", 1}, {"releases", std::move(releases)}};
}

Result<ReleaseManifest> parse(const Json& document, const QUrl& url = kFeedUrl)
{
    return ReleaseManifest::parse(QByteArray::fromStdString(document.dump()), url);
}

std::vector<QString> versionsOf(const std::vector<const ReleaseInfo*>& releases)
{
    std::vector<QString> versions;
    for (const ReleaseInfo* release : releases) {
        versions.push_back(release->version);
    }
    return versions;
}

TEST(ReleaseManifest, ReadsAFeedWithEveryField)
{
    const Json document = {
        {"format", "orvane.releases"},
        {"version", 1},
        {"unknown", {1, 2}},
        {"releases",
         {{{"version", "1.2.0-beta.1"},
           {"channel", "beta"},
           {"date", "2025-03-01"},
           {"notes", "Gr\u00fc\u00dfe"},
           {"packages",
            {{"windows-x64", package("win/1.2.0.zip")},
             {"linux-x64",
              {{"url", "https://cdn.example.com/linux.zip"},
               {"size", 5'000'000'000ULL},
               {"sha256", std::string(64, 'F')},
               {"files", {{"url", "lists/1.2.0.files"}, {"size", 321}, {"sha256", std::string(64, 'B')}}}}}}}}}},
    };
    const auto manifest = parse(document);
    ASSERT_TRUE(manifest) << manifest.error().message;
    ASSERT_EQ(manifest->releases.size(), 1u);
    const ReleaseInfo& info = manifest->releases[0];
    EXPECT_EQ(info.version, "1.2.0-beta.1");
    EXPECT_EQ(info.channel, "beta");
    EXPECT_EQ(info.date, "2025-03-01");
    EXPECT_EQ(info.notes, QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                            "e"));

    ASSERT_EQ(info.packages.size(), 2u);
    EXPECT_EQ(info.packages[0].platform, "linux-x64"); // ascending platform names
    EXPECT_EQ(info.packages[1].platform, "windows-x64");

    const PackageInfo* linux = info.packageFor("linux-x64");
    ASSERT_NE(linux, nullptr);
    EXPECT_EQ(linux->url, QUrl("https://cdn.example.com/linux.zip"));
    EXPECT_EQ(linux->size, 5'000'000'000ULL);
    EXPECT_EQ(linux->sha256, QByteArray(64, 'f'));
    EXPECT_TRUE(linux->supportsDelta());
    EXPECT_EQ(linux->filesUrl, QUrl("https://releases.example.com/editor/lists/1.2.0.files"));
    EXPECT_EQ(linux->filesSize, 321u);
    EXPECT_EQ(linux->filesSha256, QByteArray(64, 'b'));
    EXPECT_EQ(linux->blobsUrl, QUrl("https://releases.example.com/editor/blobs/"));

    const PackageInfo* windows = info.packageFor("windows-x64");
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->url, QUrl("https://releases.example.com/editor/win/1.2.0.zip"));
    EXPECT_FALSE(windows->supportsDelta());
    EXPECT_TRUE(windows->blobsUrl.isEmpty()); // no "files" object
    EXPECT_EQ(info.packageFor("Linux-x64"), nullptr);
}

TEST(ReleaseManifest, ResolvesLocationsAgainstWebAndFileFeeds)
{
    struct Case {
        QUrl feedUrl;
        const char* blobs; // null: the default
        QUrl package;
        QUrl fileList;
        QUrl blobFolder;
    };
    const std::vector<Case> cases = {
        {QUrl("http://127.0.0.1:8080/feed/orvane.releases"), nullptr, QUrl("http://127.0.0.1:8080/feed/p/e.zip"),
         QUrl("http://127.0.0.1:8080/feed/p/e.files"), QUrl("http://127.0.0.1:8080/feed/blobs/")},
        {QUrl("http://127.0.0.1:8080/feed/orvane.releases"), "../store/", QUrl("http://127.0.0.1:8080/feed/p/e.zip"),
         QUrl("http://127.0.0.1:8080/feed/p/e.files"), QUrl("http://127.0.0.1:8080/store/")},
        {QUrl::fromLocalFile("/srv/releases/orvane.releases"), nullptr, QUrl::fromLocalFile("/srv/releases/p/e.zip"),
         QUrl::fromLocalFile("/srv/releases/p/e.files"), QUrl::fromLocalFile("/srv/releases/blobs/")},
        {QUrl::fromLocalFile("/srv/releases/orvane.releases"), "https://cdn.example.com/b/",
         QUrl::fromLocalFile("/srv/releases/p/e.zip"), QUrl::fromLocalFile("/srv/releases/p/e.files"),
         QUrl("https://cdn.example.com/b/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feedUrl.toString().toStdString());
        Json entry = package("p/e.zip");
        entry["files"] = {{"url", "p/e.files"}, {"size", 10}, {"sha256", kSha}};
        Json document = feed(Json::array({release("1.0.0", {{"linux-x64", entry}})}));
        if (c.blobs != nullptr) {
            document["blobs"] = c.blobs;
        }
        const auto manifest = parse(document, c.feedUrl);
        ASSERT_TRUE(manifest) << manifest.error().message;
        const PackageInfo& info = manifest->releases[0].packages[0];
        EXPECT_EQ(info.url, c.package);
        EXPECT_EQ(info.filesUrl, c.fileList);
        EXPECT_EQ(info.blobsUrl, c.blobFolder);
    }
}

TEST(ReleaseManifest, SortsReleasesNewestFirst)
{
    const auto manifest = parse(feed(
        {release("0.9.0"), release("1.0.0-beta.2"), release("1.0.0"), release("1.0.0-beta.10"), release("0.10.0")}));
    ASSERT_TRUE(manifest) << manifest.error().message;
    std::vector<QString> versions;
    for (const ReleaseInfo& info : manifest->releases) {
        versions.push_back(info.version);
    }
    EXPECT_EQ(versions, (std::vector<QString>{"1.0.0", "1.0.0-beta.10", "1.0.0-beta.2", "0.10.0", "0.9.0"}));
    ASSERT_NE(manifest->find("1.0.0-beta.2"), nullptr);
    EXPECT_EQ(manifest->find("1.0.0-beta.2")->version, "1.0.0-beta.2");
    EXPECT_EQ(manifest->find("1.0"), nullptr); // exact text, not an equal version
}

TEST(ReleaseManifest, OffersReleasesByChannelAndPlatform)
{
    Json stable = release("1.0.0");
    Json beta = release("1.1.0-beta.1");
    beta["channel"] = "beta";
    Json nightly = release("1.2.0-nightly.4");
    nightly["channel"] = "nightly";
    Json windowsOnly = release("1.3.0", {{"windows-x64", package()}});
    Json empty = release("2.0.0", Json::object());
    const auto manifest = parse(feed({stable, beta, nightly, windowsOnly, empty}));
    ASSERT_TRUE(manifest) << manifest.error().message;

    using Versions = std::vector<QString>;
    EXPECT_EQ(versionsOf(manifest->visible("linux-x64", Channel::Stable)), Versions({"1.0.0"}));
    EXPECT_EQ(versionsOf(manifest->visible("linux-x64", Channel::Beta)), Versions({"1.1.0-beta.1", "1.0.0"}));
    EXPECT_EQ(versionsOf(manifest->visible("linux-x64", Channel::Alpha)),
              Versions({"1.2.0-nightly.4", "1.1.0-beta.1", "1.0.0"}));
    EXPECT_EQ(versionsOf(manifest->visible("windows-x64", Channel::Alpha)), Versions({"1.3.0"}));
    EXPECT_TRUE(manifest->visible("macos-arm64", Channel::Alpha).empty());

    ASSERT_NE(manifest->latest("linux-x64", Channel::Beta), nullptr);
    EXPECT_EQ(manifest->latest("linux-x64", Channel::Beta)->version, "1.1.0-beta.1");
    EXPECT_EQ(manifest->latest("macos-arm64", Channel::Stable), nullptr);
    // A release without packages is kept but never offered.
    EXPECT_NE(manifest->find("2.0.0"), nullptr);
}

TEST(ReleaseManifest, AnEmptyFeedHasNothingToOffer)
{
    const auto manifest = parse(feed(Json::array()));
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_TRUE(manifest->releases.empty());
    EXPECT_EQ(manifest->latest("linux-x64", Channel::Alpha), nullptr);
}

TEST(ReleaseManifest, AnUnusableFileListOnlyTurnsOffDeltaUpdates)
{
    struct Case {
        const char* name;
        Json files;
    };
    const std::vector<Case> cases = {
        {"size 0", {{"url", "a.files"}, {"size", 0}, {"sha256", kSha}}},
        {"no size", {{"url", "a.files"}, {"sha256", kSha}}},
        {"short hash", {{"url", "a.files"}, {"size", 5}, {"sha256", "abc"}}},
        {"no url", {{"size", 5}, {"sha256", kSha}}},
        {"size as text", {{"url", "a.files"}, {"size", "5"}, {"sha256", kSha}}},
        {"url as number", {{"url", 5}, {"size", 5}, {"sha256", kSha}}},
        {"not an object", "a.files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json entry = package();
        entry["files"] = c.files;
        const auto manifest = parse(feed(Json::array({release("1.0.0", {{"linux-x64", entry}})})));
        ASSERT_TRUE(manifest) << manifest.error().message;
        const PackageInfo& info = manifest->releases[0].packages[0];
        EXPECT_FALSE(info.supportsDelta());
        EXPECT_TRUE(info.filesUrl.isEmpty());
        EXPECT_EQ(info.blobsUrl.isEmpty(), !c.files.is_object());
    }
}

Json with(Json object, const std::string& key, Json value)
{
    object[key] = std::move(value);
    return object;
}

Json without(Json object, const std::string& key)
{
    object.erase(key);
    return object;
}

// A valid release beside the faulty one: one bad entry refuses the whole feed.
std::string feedWithRelease(Json entry)
{
    return feed({release("0.9.0"), std::move(entry)}).dump();
}

std::string feedWithPackage(Json entry)
{
    return feedWithRelease(release("1.0.0", {{"windows-x64", package()}, {"linux-x64", std::move(entry)}}));
}

TEST(ReleaseManifest, RefusesAFaultyFeedWithItsMessage)
{
    const Json valid = feed(Json::array({release("1.0.0")}));
    const Json versionOnly = {{"version", "1.0.0"}};
    const std::string needs = "package linux-x64 of 1.0.0 needs url, size and sha256";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": ", "the release feed is not valid JSON"},
        {"empty", "", "the release feed is not valid JSON"},
        {"array at the top", "[]", "the release feed is not valid JSON"},
        {"comment", "// feed\n" + valid.dump(), "the release feed is not valid JSON"},
        {"nested too deep", std::string(300, '[') + std::string(300, ']'), "the release feed is not valid JSON"},
        {"no format", without(valid, "format").dump(), "not a Orvane release feed"},
        {"other format", with(valid, "format", "orvane.files").dump(), "not a Orvane release feed"},
        {"format as number", with(valid, "format", 1).dump(), "not a Orvane release feed"},
        {"blobs as number", with(valid, "blobs", 3).dump(), "not a Orvane release feed"},
        {"version 2", with(valid, "version", 2).dump(), "unsupported release feed version 2"},
        {"no version", without(valid, "version").dump(), "unsupported release feed version 0"},
        {"version as text", with(valid, "version", "1").dump(), "unsupported release feed version \"1\""},
        {"version as fraction", with(valid, "version", 1.5).dump(), "unsupported release feed version 1.5"},
        {"no releases", without(valid, "releases").dump(), "the release feed has no 'releases' list"},
        {"releases as object", with(valid, "releases", Json::object()).dump(),
         "the release feed has no 'releases' list"},
        {"release as text", feedWithRelease("1.0.0"), "release entry is not an object"},
        {"two-part version", feedWithRelease(release("1.2")), "invalid release version '1.2'"},
        {"no version in release", feedWithRelease(without(release("1.0.0"), "version")), "invalid release version ''"},
        {"version as number", feedWithRelease(with(release("1.0.0"), "version", 3)), "invalid release version '3'"},
        {"channel as number", feedWithRelease(with(release("1.0.0"), "channel", 1)), "release entry is not an object"},
        {"notes as list", feedWithRelease(with(release("1.0.0"), "notes", {"a"})), "release entry is not an object"},
        {"no packages", feedWithRelease(versionOnly), "release 1.0.0 has no packages"},
        {"packages as list", feedWithRelease(with(versionOnly, "packages", Json::array())),
         "release 1.0.0 has no packages"},
        {"package as text", feedWithPackage("pkg.zip"), "package linux-x64 of 1.0.0 is malformed"},
        {"no url", feedWithPackage(without(package(), "url")), needs},
        {"empty url", feedWithPackage(package("")), needs},
        {"url as number", feedWithPackage(with(package(), "url", 7)), needs},
        {"no size", feedWithPackage(without(package(), "size")), needs},
        {"size 0", feedWithPackage(with(package(), "size", 0)), needs},
        {"size as text", feedWithPackage(with(package(), "size", "1000")), needs},
        {"negative size", feedWithPackage(with(package(), "size", -1000)), needs},
        {"fractional size", feedWithPackage(with(package(), "size", 1000.5)), needs},
        {"no sha256", feedWithPackage(without(package(), "sha256")), needs},
        {"short sha256", feedWithPackage(with(package(), "sha256", std::string(63, 'a'))), needs},
        {"sha256 not hexadecimal", feedWithPackage(with(package(), "sha256", std::string(64, 'g'))), needs},
        {"sha256 as number", feedWithPackage(with(package(), "sha256", 5)), needs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manifest = ReleaseManifest::parse(QByteArray::fromStdString(c.text), kFeedUrl);
        ASSERT_FALSE(manifest);
        EXPECT_EQ(manifest.error().message, c.message);
    }
}

} // namespace
} // namespace orvane::launcher
