/*
 * Checks that ScopedApplicationLook brings back the application's style, palette, font and style
 * sheet at the end of its scope: all four are changed inside the block, then compared with copies
 * taken before it.
 */
#include <orvane/test/ApplicationLook.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

namespace orvane::test {
namespace {

using ApplicationLookTest = WindowTest;

TEST_F(ApplicationLookTest, EverythingALookChangesComesBack)
{
    QApplication& app = testApplication();
    const QString style = app.style()->name();
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QFont font = QApplication::font();
    const QString sheet = app.styleSheet();
    {
        const ScopedApplicationLook look;
        // The new style has to differ from the current one, or the comparison at the end would
        // pass with nothing restored: "windows" gets Fusion, any other style gets Windows.
        QApplication::setStyle(QStyleFactory::create(style == "windows" ? "Fusion" : "Windows"));
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, QColor(1, 2, 3));
        QApplication::setPalette(palette);
        QFont large = font;
        large.setPointSizeF(font.pointSizeF() + 7);
        QApplication::setFont(large);
        app.setStyleSheet("QLabel { color: red; }");
    }
    EXPECT_EQ(app.style()->name(), style);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
    EXPECT_EQ(QApplication::font(), font);
    EXPECT_EQ(app.styleSheet(), sheet);
}

} // namespace
} // namespace orvane::test
