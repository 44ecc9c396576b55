// The kit's view of labels and tool tips, and its markup name: read as rich text the
// name opens its FIFO, which the test sees (and is not held up by); read as plain
// text it opens nothing and shows as typed.

#include <orvane/test/MarkupName.h>
#include <orvane/test/ShownText.h>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

namespace orvane::test {
namespace {

class ShownTextTest : public WindowTest {};

TEST_F(ShownTextTest, TheMarkupNameOpensItsFifoOnlyWhenReadAsMarkup)
{
    struct Case {
        const char* name;
        Qt::TextFormat format;
        bool opens;
    };
    for (const Case& c : {Case{"plain text", Qt::PlainText, false}, Case{"automatic format", Qt::AutoText, true}}) {
        SCOPED_TRACE(c.name);
        const MarkupName name;
        EXPECT_LT(name.text().size(), 60);
        EXPECT_FALSE(name.text().contains(u'/'));
        QLabel label;
        label.setTextFormat(c.format);
        label.setText(name.text());
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        EXPECT_EQ(name.opened(), c.opens);
        EXPECT_EQ(shownText(label) == name.text(), !c.opens);
    }
}

TEST_F(ShownTextTest, ShownCharactersAndToolTipsReadWhatTheUserSees)
{
    EXPECT_EQ(shownCharacters(QStringLiteral("a < b")), QStringLiteral("a < b"));
    EXPECT_EQ(shownCharacters(QStringLiteral("<b>R&amp;D</b>")), QStringLiteral("R&D"));

    QLabel label(QStringLiteral("tipped"));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_EQ(shownToolTip(label, QPoint(2, 2)), QString());
    label.setToolTip(QStringLiteral("<i>R&amp;D</i>"));
    EXPECT_EQ(shownToolTip(label, QPoint(2, 2)), QStringLiteral("R&D"));
    label.setToolTip({});
    EXPECT_EQ(shownToolTip(label, QPoint(2, 2)), QString()) << "a tool tip fading out is not one shown";
}

} // namespace
} // namespace orvane::test
