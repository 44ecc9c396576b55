#include <orvane/test/WindowTest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <orvane/test/TestApplication.h>

namespace orvane::test {

WindowTest::WindowTest()
{
    testApplication();
}

void WindowTest::TearDown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        widget->hide();
    }
}

void XvfbWindowTest::SetUp()
{
    WindowTest::SetUp();
    ASSERT_TRUE(onX11()) << "this test draws on an X display, but the platform is '"
                         << QGuiApplication::platformName().toStdString()
                         << "': declare its program with the XVFB option of orvane_tests";
}

} // namespace orvane::test
