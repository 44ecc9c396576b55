// Channel names and the channel of a version.

#include <orvane/launcher/Channel.h>

#include <vector>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(Channel, NamesReadExactlyAndUnknownTextIsAlpha)
{
    struct Case {
        const char* name;
        Channel channel;
    };
    const std::vector<Case> cases = {
        {"stable", Channel::Stable}, {"beta", Channel::Beta}, {"alpha", Channel::Alpha},   {"Stable", Channel::Alpha},
        {"BETA", Channel::Alpha},    {"", Channel::Alpha},    {"nightly", Channel::Alpha}, {" stable", Channel::Alpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(channelFromName(c.name), c.channel);
    }
    for (const Channel channel : {Channel::Stable, Channel::Beta, Channel::Alpha}) {
        EXPECT_EQ(channelFromName(channelName(channel)), channel);
    }
    EXPECT_EQ(channelName(Channel::Alpha), "alpha");
    EXPECT_EQ(channelName(static_cast<Channel>(7)), "alpha");
}

TEST(Channel, OfAVersionFollowsItsPreRelease)
{
    struct Case {
        const char* version;
        Channel channel;
    };
    const std::vector<Case> cases = {
        {"2.0.0", Channel::Stable},        {"2.0.0-rc", Channel::Beta},     {"1.0.0-rc.2", Channel::Beta},
        {"2.0.0-betaish", Channel::Beta},  {"1.0.0-beta7", Channel::Beta},  {"2.0.0-nightly.5", Channel::Alpha},
        {"1.0.0-alpha.1", Channel::Alpha}, {"1.0.0-dev", Channel::Alpha},   {"1.0.0-Beta", Channel::Alpha},
        {"1.0.0-x-beta", Channel::Alpha},  {"1.0.0-beta-x", Channel::Beta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(channelOfVersion(c.version), c.channel);
    }
}

} // namespace
} // namespace orvane::launcher
