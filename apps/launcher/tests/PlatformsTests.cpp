// Platform names and their titles.

#include <orvane/launcher/Platforms.h>

#include <vector>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(Platforms, ThisBuildIsOneOfTheSupportedPlatforms)
{
    EXPECT_EQ(currentPlatform(), "linux-x64");
    EXPECT_EQ(supportedPlatforms(), QStringList({"linux-x64", "windows-x64"}));
}

TEST(Platforms, TitlesFollowThePrefix)
{
    struct Case {
        const char* platform;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"windows-x64", "Windows"},     {"windows", "Windows"},
        {"linux-x64", "Linux"},         {"linux-arm64", "Linux"},
        {"macos-arm64", "macOS"},       {"Windows-x64", "Windows-x64"},
        {"freebsd-x64", "freebsd-x64"}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(platformTitle(c.platform), c.title);
    }
}

} // namespace
} // namespace orvane::launcher
