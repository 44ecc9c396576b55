// Version syntax and ordering.

#include <orvane/launcher/Version.h>

#include <vector>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(Version, ComparesNewestByNumbersThenPreRelease)
{
    struct Case {
        const char* newer;
        const char* older;
    };
    const std::vector<Case> cases = {
        {"1.2.3", "1.2.3-rc.1"},
        {"1.2.3-rc.1", "1.2.3-beta.10"},
        {"1.2.3-beta.10", "1.2.3-beta.2"}, // identifiers by value, not as text
        {"1.0.0-alpha.1", "1.0.0-alpha"},  // more identifiers
        {"1.0.0-alpha", "1.0.0-1"},        // words above numbers
        {"1.0.0-beta", "1.0.0-Beta"},      // by code units, case-sensitive
        {"1.10.0", "1.9.9"},
        {"2.0.0", "1.999999.999999"},
        {"1.2.3-alpha-2", "1.2.3-alpha-10"}, // later "-" belong to the pre-release text
        {"1.0.0-x.99999999999999999999", "1.0.0-x.5"}, // beyond 64 bits: a word
        {"0.0.1", "0.0.99999999999999999999"},         // a part beyond 64 bits reads 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newer) + " vs " + c.older);
        EXPECT_EQ(compareVersions(c.newer, c.older), 1);
        EXPECT_EQ(compareVersions(c.older, c.newer), -1);
    }
}

TEST(Version, ComparesEqualWhereOnlyTheSpellingDiffers)
{
    struct Case {
        const char* a;
        const char* b;
    };
    const std::vector<Case> cases = {
        {"1.2", "1.2.0"},    {"1.2.3", "1.2.3"}, {"01.002.3", "1.2.3"}, {"1.2.3-rc.1", "1.2.3-rc.01"},
        {"1.2.3-", "1.2.3"}, // an empty pre-release is none
        {"x", "0.0.0"},      // not a number reads 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(c.a, c.b), 0);
        EXPECT_EQ(compareVersions(c.b, c.a), 0);
    }
}

TEST(Version, AcceptsOnlyTheVersionSyntax)
{
    struct Case {
        QString text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"0.1.0-beta.3", true},
        {"01.002.3", true},
        {"123456.0.0", true},
        {"1.2.3-rc1.x.7", true},
        {"1.2", false},
        {"1.2.3.4", false},
        {"1234567.0.0", false},
        {"1.2.3-", false},
        {"1.2.3-beta..1", false},
        {"1.2.3-beta.", false},
        {"1.2.3-beta_1", false},
        {"1.2.3+build", false},
        {" 1.2.3", false},
        {"1.2.3\n", false},
        {"", false},
        {QString::fromUtf16(u"1.2.\u0663"), false}, // a digit outside ASCII
        {"1.2.3-" + QString(58, u'a'), true},       // 64 characters
        {"1.2.3-" + QString(59, u'a'), false},      // 65 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isValidVersion(c.text), c.valid);
    }
}

} // namespace
} // namespace orvane::launcher
