// The editor window on an X display with lavapipe and validation on: the scene tab
// presents the project's scene, the fps chip fills from the measured frames, a click
// on the scene takes the keyboard focus and a save takes the project picture; while
// the right button turns the camera only the fly keys act, at every press wherever the
// keyboard was; the gizmo's hover ends when the pointer leaves.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/appcommon/ViewportClient.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/input/InputCodes.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/TransformGizmo.h>
#include <orvane/project/Project.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

constexpr int kEditorFrameWaitMs = 60000;

QPoint centreOf(const QWindow& window)
{
    return {window.width() / 2, window.height() / 2};
}

class EditorWindowViewportTest : public orvane::test::XvfbWindowTest {
protected:
    static app::AppOptions validatedOptions()
    {
        app::AppOptions options;
        options.validation = true;
        return options;
    }

    static app::VulkanViewport* shownViewport()
    {
        // The window is the viewport's parent only through its container.
        for (QWindow* candidate : QGuiApplication::allWindows()) {
            if (auto* found = qobject_cast<app::VulkanViewport*>(candidate); found != nullptr && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
    // A shown window over an empty project with one selected entity in view.
    std::unique_ptr<EditorWindow> openWithSelectedEntity(Uuid& entity)
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        auto window = std::make_unique<EditorWindow>(app_, std::move(*project));
        window->context().createEntity(QStringLiteral("Box"), {}, false);
        entity = window->context().selectedUuid();
        window->viewportClient().frameSelection();
        window->resize(800, 560);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    app::AppContext app_{validatedOptions()};
};

// Delete, the grid key and the window's shortcuts, pressed as the keyboard delivers
// them (to the window with the focus) while the right button is held in the viewport.
TEST_F(EditorWindowViewportTest, WhileTheRightButtonTurnsTheCameraOnlyTheFlyKeysAct)
{
    Uuid entity;
    auto window = openWithSelectedEntity(entity);
    app::VulkanViewport* viewport = shownViewport();
    ASSERT_NE(viewport, nullptr);
    auto* builder = window->findChild<app::ScriptBuilder*>();
    ASSERT_NE(builder, nullptr);
    QSignalSpy builds(builder, &app::ScriptBuilder::buildStarted);
    QAction* grid = orvane::test::findAction(*window, QStringLiteral("Show Grid"));
    ASSERT_TRUE(grid != nullptr && grid->isChecked());
    const auto entityExists = [&] { return window->editScene()->findByUuid(entity) != nullEntity; };
    const auto press = [](int key, Qt::KeyboardModifiers modifiers) {
        QWindow* focus = QGuiApplication::focusWindow();
        ASSERT_NE(focus, nullptr) << "no window has the keyboard";
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    };
    const QPoint centre = centreOf(*viewport);
    // Saved, so that an Exit that fires while flying closes at once instead of asking.
    ASSERT_TRUE(window->saveScene());

    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseMove(viewport, centre + QPoint(30, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == viewport; }, kEditorFrameWaitMs));
    press(Qt::Key_Q, Qt::ControlModifier);
    press(Qt::Key_Delete, Qt::NoModifier);
    press(Qt::Key_G, Qt::NoModifier);
    press(Qt::Key_B, Qt::ControlModifier);
    if (QWindow* focus = QGuiApplication::focusWindow()) {
        QTest::keyPress(focus, Qt::Key_W);
        EXPECT_TRUE(viewport->input().isDown(Key::W)) << "a fly key flies";
        QTest::keyRelease(focus, Qt::Key_W);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(entityExists());
    EXPECT_TRUE(grid->isChecked());
    EXPECT_TRUE(builds.isEmpty());
    ASSERT_TRUE(window->isVisible()) << "Exit fired while flying";

    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, centre);
    press(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_FALSE(entityExists());
    press(Qt::Key_G, Qt::NoModifier);
    EXPECT_FALSE(grid->isChecked());
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(builds.size(), 1);
    {
        auto unsaved = orvane::test::answerMessageBox(QMessageBox::Discard);
        press(Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(unsaved.answered());
    }
    EXPECT_FALSE(window->isVisible()) << "Exit closed the window";
    app_.renderer()->waitIdle();
}

// Every right-button press flies, whichever window has the keyboard: a click leaves
// it with the viewport, and giving it to the viewport's container on the next press
// would hand it to the main window, ending the look that press starts.
TEST_F(EditorWindowViewportTest, EveryRightButtonPressFliesWhereverTheKeyboardWas)
{
    Uuid entity;
    auto window = openWithSelectedEntity(entity);
    app::VulkanViewport* viewport = shownViewport();
    ASSERT_NE(viewport, nullptr);
    const FlyCameraController& camera = window->viewportClient().camera();
    QAction* grid = orvane::test::findAction(*window, QStringLiteral("Show Grid"));
    ASSERT_TRUE(grid != nullptr && grid->isChecked());
    QSignalSpy rendered(viewport, &app::VulkanViewport::frameRendered);
    // Focus changes come back from the X server: a few frames let them land.
    const auto frames = [&](qsizetype count) {
        const qsizetype until = rendered.size() + count;
        return QTest::qWaitFor([&] { return rendered.size() >= until || viewport->hasFailed(); }, kEditorFrameWaitMs) &&
               !viewport->hasFailed();
    };
    const auto press = [](Qt::Key key) {
        QWindow* focus = QGuiApplication::focusWindow();
        ASSERT_NE(focus, nullptr) << "no window has the keyboard";
        QTest::keyClick(focus, key);
    };
    const auto entityExists = [&] { return window->editScene()->findByUuid(entity) != nullEntity; };
    const QPoint centre = centreOf(*viewport);

    // A click on empty ground selects nothing: the entity is selected again.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == viewport; }, kEditorFrameWaitMs));
    window->context().select(entity);

    for (const char* round : {"first press", "second press"}) {
        SCOPED_TRACE(round);
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, centre);
        ASSERT_TRUE(frames(2));
        const float yaw = camera.yaw();
        QTest::mouseMove(viewport, centre + QPoint(80, 0));
        ASSERT_TRUE(frames(2));
        EXPECT_NE(camera.yaw(), yaw) << "the camera turns";
        // The window may still settle its bars under a loaded machine: the centre is
        // the viewport's own as it is now.
        EXPECT_EQ(QCursor::pos(), viewport->mapToGlobal(centreOf(*viewport))) << "the pointer is recentred";
        press(Qt::Key_Delete);
        press(Qt::Key_G);
        QCoreApplication::processEvents();
        EXPECT_TRUE(entityExists()) << "Delete acted while flying";
        EXPECT_TRUE(grid->isChecked()) << "G acted while flying";
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, centre);
        ASSERT_TRUE(frames(1));
    }
    press(Qt::Key_Delete);
    EXPECT_FALSE(entityExists()) << "Delete acts again once the button is up";
    app_.renderer()->waitIdle();
}

// The handle under the pointer stays lit only while the pointer is over the viewport
// and its window has the focus.
TEST_F(EditorWindowViewportTest, TheGizmosHoverEndsWhenThePointerLeavesOrTheFocusGoes)
{
    Uuid entity;
    auto window = openWithSelectedEntity(entity);
    app::VulkanViewport* viewport = shownViewport();
    ASSERT_NE(viewport, nullptr);
    EditorViewportClient& client = window->viewportClient();
    // A point on a handle, found through the client, then reached by the real pointer.
    std::optional<QPoint> onHandle;
    for (int y = 0; y < viewport->height() && !onHandle; y += 3) {
        for (int x = 0; x < viewport->width() && !onHandle; x += 3) {
            client.viewportMouseMoved(app::viewportNdc(QPointF(x, y), viewport->size()), Qt::NoModifier);
            if (client.gizmo().hovered() != TransformGizmo::Handle::None) {
                onHandle = QPoint(x, y);
            }
        }
    }
    ASSERT_TRUE(onHandle.has_value()) << "the selected entity's gizmo is in view";
    struct Case {
        const char* name;
        std::function<void()> goAway;
    };
    const Case cases[] = {
        {"the pointer leaves",
         [&] {
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(viewport, &leave);
         }},
        {"the focus goes elsewhere",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(viewport, &out);
         }},
    };
    // The move is delivered at once, with no event loop turn between the search and the
    // check: no frame can relayout the docks (moving the handle) and no enter or leave
    // the display server sends on its own can land in between.
    const auto pointAt = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(QPoint(0, 0));
        pointAt(*onHandle);
        ASSERT_NE(client.gizmo().hovered(), TransformGizmo::Handle::None);
        c.goAway();
        EXPECT_EQ(client.gizmo().hovered(), TransformGizmo::Handle::None);
    }
    app_.renderer()->waitIdle();
}

TEST_F(EditorWindowViewportTest, PresentsFramesFillsTheFpsChipTakesTheFocusOnAClickAndSavesTheProjectPicture)
{
    auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    EditorWindow window(app_, std::move(*project));
    auto* viewport = window.findChild<app::VulkanViewport*>();
    if (viewport == nullptr) {
        // The window is the viewport's parent only through its container.
        for (QWindow* candidate : QGuiApplication::allWindows()) {
            if (auto* found = qobject_cast<app::VulkanViewport*>(candidate)) {
                viewport = found;
            }
        }
    }
    ASSERT_NE(viewport, nullptr);
    // The renderer, made while the window was built, is named in the status bar and
    // the profiler before the window shows.
    const QString device = QString::fromStdString(app_.renderContext()->caps().name);
    const auto statusLabels = window.statusBar()->findChildren<QLabel*>();
    EXPECT_TRUE(
        std::any_of(statusLabels.begin(), statusLabels.end(), [&](QLabel* label) { return label->text() == device; }));
    auto* deviceLine = window.findChild<QLabel*>(QStringLiteral("device"));
    ASSERT_NE(deviceLine, nullptr);
    EXPECT_TRUE(deviceLine->text().startsWith(device + QLatin1Char('\n')));
    QSignalSpy rendered(viewport, &app::VulkanViewport::frameRendered);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 3 || viewport->hasFailed(); }, kEditorFrameWaitMs));
    ASSERT_FALSE(viewport->hasFailed());

    const auto fpsShown = [&] {
        const auto labels = window.statusBar()->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [](QLabel* label) { return label->text().endsWith(" fps"); });
    };
    EXPECT_TRUE(QTest::qWaitFor(fpsShown, kEditorFrameWaitMs));

    // A click on the scene takes the keyboard focus from a panel. The container takes
    // it first; once the toolkit activates the embedded viewport window, that window
    // holds it and the container's widget focus is cleared (the toolkit's own rule).
    QWidget* container = nullptr;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->property("orvaneViewport").isValid()) {
            container = widget;
        }
    }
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed; }, kEditorFrameWaitMs));
    EXPECT_EQ(focusAtPress, container);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == viewport; }, kEditorFrameWaitMs));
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
