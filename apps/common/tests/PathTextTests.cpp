/*
 * Checks that paths with spaces and non-ASCII letters convert to Qt text and back byte for byte.
 */
#include <orvane/appcommon/PathText.h>

#include <string>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(PathText, Utf8PathsSurviveTheTripThroughQtText)
{
    const std::string names[] = {
        "/home/ana/Orvane Projects/Demo",
        "relative/Spiele/Über",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(toPath(toQString(std::filesystem::path(name))).native(), name);
    }
    // The round trip alone would miss two wrong conversions that cancel out.
    EXPECT_EQ(toQString(std::filesystem::path("/tmp/Über")), QString::fromUtf8("/tmp/Über"));
}

} // namespace
} // namespace orvane::app
