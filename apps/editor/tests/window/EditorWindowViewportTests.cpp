// The editor window on an X display with lavapipe and validation on: the scene tab
// presents the project's scene, the fps chip fills from the measured frames, a click
// on the scene takes the keyboard focus and a save takes the project picture.

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/render/Renderer.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

constexpr int kEditorFrameWaitMs = 60000;

class EditorWindowViewportTest : public orvane::test::XvfbWindowTest {
protected:
    static app::AppOptions validatedOptions()
    {
        app::AppOptions options;
        options.validation = true;
        return options;
    }

    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    app::AppContext app_{validatedOptions()};
};

TEST_F(EditorWindowViewportTest, PresentsFramesFillsTheFpsChipTakesTheFocusOnAClickAndSavesTheProjectPicture)
{
    auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    EditorWindow window(app_, std::move(*project));
    auto* viewport = window.findChild<app::VulkanViewport*>();
    if (viewport == nullptr) {
        // The window is the viewport's parent only through its container.
        for (QWindow* candidate : QGuiApplication::allWindows())
            if (auto* found = qobject_cast<app::VulkanViewport*>(candidate))
                viewport = found;
    }
    ASSERT_NE(viewport, nullptr);
    QSignalSpy rendered(viewport, &app::VulkanViewport::frameRendered);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 3 || viewport->hasFailed(); }, kEditorFrameWaitMs));
    ASSERT_FALSE(viewport->hasFailed());

    const auto fpsShown = [&] {
        const auto labels = window.statusBar()->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [](QLabel* label) { return label->text().endsWith(" fps"); });
    };
    EXPECT_TRUE(QTest::qWaitFor(fpsShown, kEditorFrameWaitMs));

    // A click on the scene takes the keyboard focus from a panel. The container takes
    // it first; once the toolkit activates the embedded viewport window, that window
    // holds it and the container's widget focus is cleared (the toolkit's own rule).
    QWidget* container = nullptr;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->property("orvaneViewport").isValid())
            container = widget;
    ASSERT_NE(container, nullptr);
    auto* search = window.findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(window.focusWidget(), search);
    // Connected after the window's own connection, so it runs right after it.
    bool pressed = false;
    QWidget* focusAtPress = nullptr;
    QObject::connect(viewport, &app::VulkanViewport::pointerPressed, &window, [&] {
        pressed = true;
        focusAtPress = window.focusWidget();
    });
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(viewport->width() / 2, viewport->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed; }, kEditorFrameWaitMs));
    EXPECT_EQ(focusAtPress, container);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == viewport; }, kEditorFrameWaitMs));
    EXPECT_NE(window.focusWidget(), search);

    const std::filesystem::path picture = window.project().thumbnailPath();
    std::filesystem::remove(picture);
    ASSERT_TRUE(window.saveScene());
    const QImage saved(QString::fromStdString(picture.string()));
    EXPECT_EQ(saved.size(), QSize(640, 360));

    app_.renderer()->waitIdle();
}

} // namespace
} // namespace orvane::editor
