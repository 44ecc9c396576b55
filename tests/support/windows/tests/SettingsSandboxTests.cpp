#include <orvane/test/SettingsSandbox.h>

#include <QSettings>

#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

namespace orvane::test {
namespace {

// Run as separate processes by CTest, possibly at once: neither may see the other's
// value, which a shared settings file under the test home would show.
class SettingsSandboxTest : public WindowTest {
protected:
    void writeOwnValue(const char* value)
    {
        EXPECT_FALSE(QSettings().contains("layout/state")) << "a value leaked in from another test";
        QSettings().setValue("layout/state", value);
        EXPECT_EQ(QSettings().value("layout/state").toString(), value);
        EXPECT_TRUE(QSettings().fileName().startsWith(settings_.fileName().section('/', 0, -3)));
    }
};

TEST_F(SettingsSandboxTest, FirstTestKeepsItsValueToItself)
{
    writeOwnValue("first");
}

TEST_F(SettingsSandboxTest, SecondTestKeepsItsValueToItself)
{
    writeOwnValue("second");
}

TEST_F(SettingsSandboxTest, OneAfterAnotherInOneProcessStartEmpty)
{
    QString firstFile;
    {
        const SettingsSandbox first;
        firstFile = first.fileName();
        QSettings().setValue("hub/projectsView", "grid");
    }
    const SettingsSandbox second;
    EXPECT_NE(second.fileName(), firstFile);
    EXPECT_FALSE(QSettings().contains("hub/projectsView"));
    EXPECT_EQ(QSettings().organizationName(), "Orvane");
    EXPECT_EQ(QSettings().applicationName(), "Orvane");
}

} // namespace
} // namespace orvane::test
