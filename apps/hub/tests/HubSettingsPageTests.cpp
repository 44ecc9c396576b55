// The settings page offscreen: its GPU list from the machine's Vulkan devices (or the
// reason there are none), what each change saves and says, pruning of the recent
// projects and the editor layout reset. Each test has a settings file of its own.

#include <orvane/hub/HubSettingsPage.h>

#include <filesystem>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/test/Files.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "FindButton.h"
#include "NoVulkanDriver.h"

namespace orvane::app {
namespace {

// Compared whole, so the page must show exactly this text after a change of vsync, validation or
// GPU. The projects folder gets the short "Saved." instead.
const QString kGraphicsSaved = QStringLiteral("Saved. Graphics changes take effect the next time Orvane starts.");

class HubSettingsPageTest : public orvane::test::WindowTest {
protected:
    // The object names are a contract with the page: without a match findChild returns null, and
    // status() dereferences its result directly.
    static QComboBox* gpuBox(const QWidget& page) { return page.findChild<QComboBox*>(QStringLiteral("gpu")); }
    static QLabel* gpuInfo(const QWidget& page) { return page.findChild<QLabel*>(QStringLiteral("gpuInfo")); }
    static QString status(const QWidget& page) { return page.findChild<QLabel*>(QStringLiteral("status"))->text(); }

    // Shows the page and waits for the deferred GPU list.
    static void showFilled(HubSettingsPage& page)
    {
        page.show();
        // More than one entry means something follows Automatic, either a device or the reason
        // there is none, so the wait also ends without a driver. A timeout here returns only from
        // this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gpuBox(page)->count() > 1; }, 20000));
    }

    AppContext context{AppOptions{}};
};

TEST_F(HubSettingsPageTest, ListsTheDevicesAfterTheFirstShowingAndSavesNothingWhileFilling)
{
    HubSettingsPage page(context);
    // The constructor leaves the box empty; the list is filled only after the page is shown.
    EXPECT_EQ(gpuBox(page)->count(), 0);
    showFilled(page);
    const QComboBox* box = gpuBox(page);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->itemText(0), "Automatic — best suitable GPU");
    // Item data, not the position in the box, is what gets stored: -1 for Automatic, 0 for the
    // device at position 1.
    EXPECT_EQ(box->itemData(0).toInt(), -1);
    EXPECT_EQ(box->currentIndex(), 0);
    // Lavapipe: a software device that can present.
    EXPECT_TRUE(
        box->itemText(1).contains(QRegularExpression(R"(^\[0\] .+ — CPU \(software\) — Vulkan \d+\.\d+\.\d+$)")))
        << box->itemText(1).toStdString();
    EXPECT_EQ(box->itemData(1).toInt(), 0);
    const QString info = gpuInfo(page)->text();
    // Either outcome is valid on the test machine, but the label must match it: the device in use,
    // or the context's own error text.
    if (context.renderContext()) {
        EXPECT_TRUE(info.startsWith("In use now: ")) << info.toStdString();
    } else {
        EXPECT_EQ(info, context.rendererError());
    }
    // Adding entries can move the box's current index, which must not be taken for a user's choice
    // and saved.
    EXPECT_FALSE(QSettings().contains("preferences/gpu"));
    EXPECT_TRUE(status(page).isEmpty());
}

TEST_F(HubSettingsPageTest, WithoutAVulkanDriverTheBoxSaysWhyAndKeepsTheStoredChoice)
{
    // Declared before the context and the page, so it is in place when both are built and is
    // destroyed after them.
    const NoVulkanDriver drivers;
    Preferences stored;
    stored.gpu = 3;
    stored.save();
    AppContext noDriver{AppOptions{}};
    HubSettingsPage page(noDriver);
    showFilled(page);
    const QComboBox* box = gpuBox(page);
    EXPECT_FALSE(box->isEnabled());
    ASSERT_EQ(box->count(), 2);
    EXPECT_TRUE(box->itemText(1).startsWith("Vulkan unavailable: ")) << box->itemText(1).toStdString();
    EXPECT_FALSE(gpuInfo(page)->text().isEmpty());
    EXPECT_EQ(gpuInfo(page)->text(), noDriver.rendererError());
    // Changing another setting saves while the box cannot show device 3; the stored 3 must not be
    // overwritten by what the box shows.
    page.findChild<QCheckBox*>()->setChecked(false);
    EXPECT_EQ(QSettings().value("preferences/gpu").toInt(), 3);
}

TEST_F(HubSettingsPageTest, EachChangeSavesAndSaysWhetherGraphicsChanged)
{
    HubSettingsPage page(context);
    showFilled(page);
    auto* location = page.findChild<QLineEdit*>();
    location->setText(QStringLiteral("  /work/games  "));
    // setText does not emit editingFinished, so the test does. The path is stored without its
    // surrounding spaces.
    emit location->editingFinished();
    EXPECT_EQ(status(page), "Saved.");
    EXPECT_EQ(QSettings().value("preferences/projectsDirectory").toString(), "/work/games");

    auto* vsync = page.findChild<QCheckBox*>();
    // A check box signals only on a real change, so this relies on vsync starting out checked.
    vsync->setChecked(false);
    EXPECT_EQ(status(page), kGraphicsSaved);
    EXPECT_FALSE(QSettings().value("preferences/vsync").toBool());
    vsync->setChecked(true);
    EXPECT_EQ(status(page), kGraphicsSaved);
    EXPECT_TRUE(QSettings().value("preferences/vsync").toBool());

    page.findChild<QComboBox*>(QStringLiteral("validation"))->setCurrentIndex(2);
    EXPECT_EQ(status(page), kGraphicsSaved);
    EXPECT_EQ(QSettings().value("preferences/validation").toInt(), Preferences::kValidationOff);

    gpuBox(page)->setCurrentIndex(1);
    EXPECT_EQ(status(page), kGraphicsSaved);
    EXPECT_EQ(QSettings().value("preferences/gpu").toInt(), 0);
    // Device 0 is a real choice, so loading must give an optional that holds 0, not an empty one.
    EXPECT_EQ(Preferences::load().gpu, std::optional<std::uint32_t>(0));
}

TEST_F(HubSettingsPageTest, AStoredDeviceThatIsGoneShowsAutomaticButStaysStored)
{
    Preferences stored;
    stored.gpu = 7;
    stored.save();
    HubSettingsPage page(context);
    showFilled(page);
    EXPECT_EQ(gpuBox(page)->currentIndex(), 0);
    // Toggled twice so that a save happens in both directions, each keeping 7 although the box
    // shows Automatic.
    page.findChild<QCheckBox*>()->toggle();
    EXPECT_EQ(QSettings().value("preferences/gpu").toInt(), 7);
    page.findChild<QCheckBox*>()->toggle();
    EXPECT_EQ(QSettings().value("preferences/gpu").toInt(), 7);
    // Until the user picks an entry.
    gpuBox(page)->setCurrentIndex(1);
    // The box already stood at 0, where setting 0 again would emit no signal. Going through entry
    // 1 makes this a change, and -1 replaces the 7.
    gpuBox(page)->setCurrentIndex(0);
    EXPECT_EQ(QSettings().value("preferences/gpu").toInt(), -1);
}

TEST_F(HubSettingsPageTest, RemovingMissingProjectsCountsSavesAndAlwaysSignals)
{
    test::TempDir folder;
    const auto existing = folder / "Here.orvane";
    test::writeFileBytes(existing, "{}");
    struct Case {
        int missing;
        const char* text;
    };
    // The rounds share one registry: each click leaves only "Here", so the next round counts just
    // the entries it adds itself.
    for (const Case& c : {Case{0, "Removed 0 missing projects."}, Case{1, "Removed 1 missing project."},
                          Case{2, "Removed 2 missing projects."}}) {
        SCOPED_TRACE(c.missing);
        ProjectRegistry& recent = context.recentProjects();
        for (int i = 0; i < c.missing; ++i) {
            // These folders are never created, which is what makes the projects missing.
            recent.touch(folder / ("Gone" + std::to_string(i)) / "Gone.orvane", "Gone");
        }
        recent.touch(existing, "Here");
        HubSettingsPage page(context);
        QSignalSpy changed(&page, &HubSettingsPage::recentProjectsChanged);
        findButton(page, QStringLiteral("Remove missing projects from the list"))->click();
        // The signal comes even when nothing was removed, as in the first round.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(status(page), c.text);
        // A second registry reads the file back, which shows that the removal was saved and not
        // just made in memory.
        ProjectRegistry saved(recent.storageFile());
        ASSERT_TRUE(saved.load());
        ASSERT_EQ(saved.entries().size(), 1u);
        EXPECT_EQ(saved.entries().front().path, existing);
    }
}

TEST_F(HubSettingsPageTest, ResetRemovesExactlyTheTwoLayoutKeys)
{
    {
        QSettings settings;
        settings.setValue("editor/geometry", QByteArray("g"));
        settings.setValue("editor/state", QByteArray("s"));
        // This key shares the editor/ prefix but must survive, so the reset cannot simply remove
        // the whole group.
        settings.setValue("editor/mainArea", QByteArray("m"));
        settings.setValue("preferences/vsync", false);
    }
    HubSettingsPage page(context);
    findButton(page, QStringLiteral("Reset editor window layout"))->click();
    EXPECT_EQ(status(page), "The editor will open with the default layout.");
    const QSettings settings;
    EXPECT_FALSE(settings.contains("editor/geometry"));
    EXPECT_FALSE(settings.contains("editor/state"));
    EXPECT_TRUE(settings.contains("editor/mainArea"));
    EXPECT_TRUE(settings.contains("preferences/vsync"));
}

} // namespace
} // namespace orvane::app
