#include <orvane/collab/ParticipantName.h>

#include <gtest/gtest.h>

namespace orvane::collab {
namespace {

TEST(ParticipantName, Rule)
{
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"outer spaces removed", "   Ada Lovelace  ", "Ada Lovelace"},
        {"inner tab dropped", " Ada\tLovelace ", "AdaLovelace"},
        {"only spaces", "     ", "Guest"},
        {"only controls", QString::fromUtf8("\x01\x02\x7f"), "Guest"},
        {"empty", "", "Guest"},
        {"40 printable characters", QString(40, u'x'), QString(32, u'x')},
        {"dropped characters do not count", QString(5, QChar(0x07)) + QString(40, u'y'), QString(32, u'y')},
        {"outside the BMP", QString::fromUtf8("a😀b🎮"), "ab"},
        {"only outside the BMP", QString::fromUtf8("😀"), "Guest"},
        // A zero-width space is a format character, not white space: trimming keeps
        // it, the filter drops it, and the space before it stays.
        {"not trimmed again", QString::fromUtf8("Zoë \u200b"), QString::fromUtf8("Zoë ")},
        {"non-ASCII kept", QString::fromUtf8("Łukasz 李"), QString::fromUtf8("Łukasz 李")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sanitizeName(c.input), c.expected);
    }
}

} // namespace
} // namespace orvane::collab
