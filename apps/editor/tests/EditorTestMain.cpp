// The editor tests' entry: the program's one application object (the window test
// kit's, which the panels' window tests share) is made before any test, on the
// offscreen platform unless the caller chose another (CTest sets it too).

#include <QByteArray>

#include <gtest/gtest.h>

#include <orvane/test/TestApplication.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    ::testing::InitGoogleTest(&argc, argv);
    orvane::test::testApplication();
    return RUN_ALL_TESTS();
}
