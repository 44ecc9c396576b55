#include <orvane/test/WindowTest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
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
    // A loop that quit by closing the last window leaves Qt's own quit request posted
    // after it; delivered during a later test's wait, it would end every event loop of
    // that test, each dialog's included, the moment it starts.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
}

void XvfbWindowTest::SetUp()
{
    WindowTest::SetUp();
    ASSERT_TRUE(onX11()) << "this test draws on an X display, but the platform is '"
                         << QGuiApplication::platformName().toStdString()
                         << "': declare its program with the XVFB option of orvane_tests";
}

} // namespace orvane::test
