// Whether the running hub is offered an update.

#include <orvane/launcher/HubUpdate.h>

#include <optional>

#include <gtest/gtest.h>

#include <orvane/launcher/ReleaseManifest.h>

#include <orvane/test/QStringPrinter.h>

namespace orvane::launcher {
namespace {

// Decides which version, if any, the running hub is offered from a list of releases. The helper
// builds a release with a single package, and one manifest serves all cases, which vary the
// running version, the channel and the skipped version. The platform is fixed within the table and
// varied once after it.
ReleaseInfo release(const char* version, const char* channel, const char* platform = "linux-x64")
{
    ReleaseInfo info;
    info.version = QString::fromUtf8(version);
    info.channel = QString::fromUtf8(channel);
    PackageInfo package;
    package.platform = QString::fromUtf8(platform);
    info.packages.push_back(package);
    return info;
}

TEST(HubUpdate, OffersOnlyTheNewestEligibleRelease)
{
    ReleaseManifest manifest;
    // 9.0.0 is the highest version but has only a Windows package, so it must not show up in any
    // Linux case.
    manifest.releases = {
        release("0.2.0-alpha.1", "alpha"), release("0.1.0-beta.4", "beta"), release("0.1.0-beta.3", "beta"),
        release("0.0.9", "stable"),        release("0.0.8", "stable"),      release("9.0.0", "stable", "windows-x64"),
    };
    struct Case {
        const char* name;
        const char* current;
        Channel channel;
        const char* skipped;
        const char* offered; // null: none
    };
    // A running beta widens the stable channel: 0.1.0-beta.3 is offered beta.4, while 0.0.8 gets
    // only 0.0.9. A full release ranks above its own betas, so 0.1.0 is offered nothing. Skipping
    // applies to the newest eligible release only and does not bring up the next one: with
    // 0.2.0-alpha.1 skipped, beta.4 stays hidden.
    const Case cases[] = {
        {"a beta build on stable sees the newer beta", "0.1.0-beta.3", Channel::Stable, "", "0.1.0-beta.4"},
        {"a stable build on stable sees no beta", "0.0.8", Channel::Stable, "", "0.0.9"},
        {"the newest stable equals the running version", "0.0.9", Channel::Stable, "", nullptr},
        {"the newest stable is older", "0.1.0", Channel::Stable, "", nullptr},
        {"alpha is seen on alpha", "0.0.9", Channel::Alpha, "", "0.2.0-alpha.1"},
        {"the newest is skipped; an older newer one is not offered instead", "0.1.0-beta.3", Channel::Alpha,
         "0.2.0-alpha.1", nullptr},
        {"skipping another version changes nothing", "0.0.8", Channel::Stable, "0.0.8", "0.0.9"},
        {"an invalid current version", "0.1", Channel::Alpha, "", nullptr},
        {"an empty current version", "", Channel::Alpha, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offered = hubUpdateAvailable(manifest, QString::fromUtf8(c.current), c.channel,
                                                QStringLiteral("linux-x64"), QString::fromUtf8(c.skipped));
        if (c.offered == nullptr) {
            EXPECT_FALSE(offered) << offered->toStdString();
        } else {
            ASSERT_TRUE(offered);
            EXPECT_EQ(*offered, QString::fromUtf8(c.offered));
        }
    }
    // 0.0.1 is older than every release in the manifest, so only the lack of a package for the
    // platform can explain the empty answer.
    EXPECT_FALSE(
        hubUpdateAvailable(manifest, QStringLiteral("0.0.1"), Channel::Stable, QStringLiteral("macos-arm64"), {}));
}

} // namespace
} // namespace orvane::launcher
