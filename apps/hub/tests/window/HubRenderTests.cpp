// What the hub draws through Vulkan, on an X display with lavapipe: the device that
// renders named on the settings page, and template previews that become a new
// project's thumbnail.

#include <filesystem>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/hub/HubSettingsPage.h>
#include <orvane/hub/NewProjectDialog.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "FindButton.h"

namespace orvane::app {
namespace {

// GoogleTest builds a new fixture object for each test, so neither test sees a device or renderer
// error left by the other.
class HubRenderTest : public orvane::test::XvfbWindowTest {
protected:
    static AppOptions validated()
    {
        AppOptions options;
        options.validation = true;
        return options;
    }

    // The helper is static because this initializer runs while the fixture is still being
    // constructed, ahead of the test body.
    AppContext context{validated()};
};

TEST_F(HubRenderTest, SettingsNameTheDeviceInUse)
{
    HubSettingsPage page(context);
    page.show();
    const auto* info = page.findChild<QLabel*>(QStringLiteral("gpuInfo"));
    // The label fills in only while events are processed, so the wait polls for up to 60 seconds.
    // The assertion after it stops the test before a null render context is dereferenced for its
    // name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->text().isEmpty(); }, 60000));
    ASSERT_NE(context.renderContext(), nullptr) << context.rendererError().toStdString();
    EXPECT_EQ(info->text(), "In use now: " + QString::fromStdString(context.renderContext()->caps().name));
    EXPECT_GT(page.findChild<QComboBox*>(QStringLiteral("gpu"))->count(), 1);
}

TEST_F(HubRenderTest, TheChosenTemplatesPreviewBecomesTheThumbnail)
{
    test::TempDir folder;
    // Saved before the dialog is constructed, so that the project is created in the temporary
    // folder, where the thumbnail is later read.
    Preferences preferences;
    preferences.projectsDirectory = QString::fromStdString(folder.path().string());
    preferences.save();
    NewProjectDialog dialog(context);
    dialog.show();
    const QListWidget* list = dialog.findChild<QListWidget*>();
    // Read before the event loop can run the deferred renders. The wait below compares row 4 with
    // this key from row 2, which relies on both rows starting with the same placeholder pixmap.
    const qint64 placeholder = list->item(2)->icon().pixmap(224, 126).cacheKey();
    QTest::qWait(0); // the deferred previews render all five templates
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->item(4)->icon().pixmap(224, 126).cacheKey() != placeholder; }, 60000));
    dialog.findChild<QListWidget*>()->setCurrentRow(2);
    dialog.findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("Shown"));
    findButton(dialog, QStringLiteral("Create Project"))->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Loading a missing or unreadable file gives a null image, so the next assertion covers both
    // cases.
    const QImage thumbnail(QString::fromStdString((folder / "Shown" / "Saved" / "Thumbnail.png").string()));
    ASSERT_FALSE(thumbnail.isNull());
    // Twice the 224 by 126 list icon in each direction.
    EXPECT_EQ(thumbnail.size(), QSize(448, 252));
    // A rendered scene, not one flat colour.
    EXPECT_NE(thumbnail.pixel(224, 40), thumbnail.pixel(224, 240));
}

} // namespace
} // namespace orvane::app
