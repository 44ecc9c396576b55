#include <orvane/appcommon/ElidedLabel.h>

#include <QTest>

#include <gtest/gtest.h>

#include <orvane/test/ShownText.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using ElidedLabelTest = orvane::test::WindowTest;

// Narrowed, a label shows the ends its mode keeps around an ellipsis, and still
// holds, answers and shows in its tool tip the whole text; wide, it shows it all.
TEST_F(ElidedLabelTest, ANarrowLabelShowsWhatFitsAndKeepsTheWholeText)
{
    const QString text = QStringLiteral("/home/someone/Projects/Demo/Scenes/Main.oscene");
    const QChar ellipsis(0x2026);
    struct Case {
        const char* name;
        Qt::TextElideMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    const Case cases[] = {
        {"end", Qt::ElideRight, true, false},
        {"middle", Qt::ElideMiddle, true, true},
        {"start", Qt::ElideLeft, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElidedLabel label(text, c.mode);
        // A few characters are all it asks for; given room, it takes the whole text.
        EXPECT_LT(label.minimumSizeHint().width(), label.fontMetrics().horizontalAdvance(text) / 3);
        EXPECT_GE(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(text));

        label.resize(label.sizeHint());
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        EXPECT_FALSE(label.isElided());
        EXPECT_EQ(label.shownText(), text);

        label.resize(label.minimumSizeHint().width() * 2, label.height());
        ASSERT_TRUE(label.isElided());
        const QString shown = label.shownText();
        ASSERT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_EQ(text.startsWith(shown.section(ellipsis, 0, 0)) && !shown.startsWith(ellipsis), c.keepsStart)
            << shown.toStdString();
        EXPECT_EQ(text.endsWith(shown.section(ellipsis, 1)) && !shown.endsWith(ellipsis), c.keepsEnd)
            << shown.toStdString();
        EXPECT_EQ(label.text(), text);

        EXPECT_EQ(orvane::test::shownToolTip(label, QPoint(2, 2)), text);
    }
}

} // namespace
} // namespace orvane::app
