#include <orvane/core/DisplayText.h>

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DisplayText, CutsAfterTheLimitBetweenCodePoints)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {"short text stays", "Crate", 5, "Crate"},
        {"empty stays", "", 0, ""},
        {"ASCII cut", "Crates", 5, "Crate" + ellipsis},
        {"nothing kept", "Crate", 0, ellipsis},
        // "é" and "€" are two and three bytes: a code point is never split.
        {"multi-byte kept whole",
         "\xC3\xA9\xE2\x82\xAC"
         "ab",
         2, "\xC3\xA9\xE2\x82\xAC" + ellipsis},
        {"multi-byte at the limit stays", "a\xE2\x82\xAC", 2, "a\xE2\x82\xAC"},
        // A stray continuation byte belongs to what precedes it; a lone lead byte counts.
        {"malformed",
         "\x80"
         "a\xC3"
         "bc",
         2,
         "\x80"
         "a\xC3" +
             ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayText(c.text, c.limit), c.shown);
    }
    const std::string huge(50'000'000, 'N');
    EXPECT_EQ(displayText(huge), std::string(kDisplayTextLimit, 'N') + ellipsis);
}

} // namespace
} // namespace orvane
