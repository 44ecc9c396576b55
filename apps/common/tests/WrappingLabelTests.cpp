#include <orvane/appcommon/WrappingLabel.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using WrappingLabelTest = orvane::test::WindowTest;

// A generated folder name: no space, hyphen or slash where a line could break.
const QString kLongName = QStringLiteral("3f9a0c27e4b18d5f6a7c9e0b1d2f3a4c5b6d7e8f").repeated(3);

// The rows of the label's picture that hold ink: from its first to its last.
std::pair<int, int> inkedRows(const QImage& picture)
{
    const QRgb ground = picture.pixel(0, 0);
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != ground) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// However long its words, the label asks for a few characters' width, and at any
// width it shows its whole text in lines that fit, breaking between words where a
// line has room and inside a word only where it has not.
TEST_F(WrappingLabelTest, ShowsItsWholeTextInLinesThatFitAnyWidth)
{
    struct Case {
        const char* name;
        QString text;
        QString words; // what starts the first line at a width that holds it, but not the name
    };
    const Case cases[] = {
        {"a long name alone", kLongName, {}},
        {"a path through a long name", QStringLiteral("/home/ana/") + kLongName + QStringLiteral("/Editors/bin"), {}},
        {"a message holding the path",
         QStringLiteral("Could not start /tmp/%1/orvane-editor: the program ended at once.").arg(kLongName),
         QStringLiteral("Could not start ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrappingLabel label(c.text);
        const QFontMetrics metrics = label.fontMetrics();
        EXPECT_LT(label.minimumSizeHint().width(), metrics.horizontalAdvance(kLongName) / 8);
        EXPECT_EQ(label.text(), c.text);

        const int wide = metrics.horizontalAdvance(c.text) + 20;
        const int narrow = c.words.isEmpty() ? metrics.horizontalAdvance(kLongName) / 5
                                             : metrics.horizontalAdvance(c.words + QStringLiteral("/tmp/3f"));
        EXPECT_LT(label.heightForWidth(wide), label.heightForWidth(narrow));
        for (const int width : {wide, narrow, label.minimumSizeHint().width()}) {
            SCOPED_TRACE(testing::Message() << width << " px wide");
            label.resize(width, label.heightForWidth(width));
            const QStringList lines = label.shownLines();
            EXPECT_EQ(lines.join(QString()), c.text);
            EXPECT_EQ(lines.size() == 1, width == wide);
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width) << line.toStdString();
            }
            // The words before the name stay whole, and the name starts on a line of its own.
            if (width == narrow && !c.words.isEmpty()) {
                EXPECT_TRUE(lines.first().startsWith(c.words) && !lines.first().contains(kLongName.left(2)))
                    << lines.first().toStdString();
            }
            // Drawn as laid out: its last line ends the picture, whose height it asked for.
            const auto [first, last] = inkedRows(label.grab().toImage());
            EXPECT_GE(first, 0);
            EXPECT_GT(last, label.height() - metrics.height()) << "of " << label.height();
        }
    }
}

// A copyable label puts its whole text on the clipboard from its context menu; a
// label that is only read offers no menu.
TEST_F(WrappingLabelTest, ACopyableLabelCopiesItsWholeText)
{
    const QString path = QStringLiteral("/home/ana/") + kLongName + QStringLiteral("/Demo");
    WrappingLabel label(path);
    EXPECT_FALSE(label.isCopyable());
    EXPECT_TRUE(label.actions().isEmpty());

    label.setCopyable(true);
    label.resize(120, label.heightForWidth(120));
    ASSERT_EQ(label.actions().size(), 1);
    EXPECT_EQ(label.contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* copy = label.actions().first();
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
}

} // namespace
} // namespace orvane::app
