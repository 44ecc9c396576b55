// The editor window under the product's theme, as a user sees it: the tool bar's
// scene buttons stay where the pointer expects them when an edit marks the scene
// unsaved.

#include <QAction>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

class EditorWindowLookTest : public orvane::test::WindowTest {
protected:
    EditorWindowLookTest() { app::theme::apply(test::testApplication()); }

    test::ScopedApplicationLook look_;
    test::SettingsSandbox settings_;
    test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
};

TEST_F(EditorWindowLookTest, SceneButtonsKeepTheirPlaceWhenTheSceneBecomesUnsaved)
{
    auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    EditorWindow window(app_, std::move(*project));
    window.resize(1100, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(window.context().isDirty());

    auto* bar = window.findChild<QToolBar*>(QStringLiteral("toolbar.main"));
    ASSERT_NE(bar, nullptr);
    // Undo's text names the edit once there is one: find the buttons first.
    struct Button {
        const char* text;
        QWidget* widget;
        QRect before;
    };
    Button buttons[] = {{"Save Scene", nullptr, {}}, {"Undo", nullptr, {}}, {"Redo", nullptr, {}}};
    for (Button& button : buttons) {
        QAction* action = test::findAction(window, QString::fromLatin1(button.text));
        ASSERT_NE(action, nullptr) << button.text;
        button.widget = bar->widgetForAction(action);
        ASSERT_NE(button.widget, nullptr) << button.text;
        button.before = button.widget->geometry();
    }
    const QImage clean = test::grabWidget(*bar);

    window.context().createEntity(QStringLiteral("Box"), {}, false);
    ASSERT_TRUE(window.context().isDirty());
    QCoreApplication::processEvents();
    const QImage marked = test::grabWidget(*bar);

    for (const Button& button : buttons) {
        SCOPED_TRACE(button.text);
        EXPECT_EQ(button.widget->x(), button.before.x());
        EXPECT_EQ(button.widget->y(), button.before.y());
    }
    // Save and Redo do not change with the edit: their pictures are where they were.
    for (const Button* button : {&buttons[0], &buttons[2]}) {
        SCOPED_TRACE(button->text);
        const QRect place = button->before.intersected(clean.rect());
        EXPECT_TRUE(clean.copy(place) == marked.copy(place)) << "the button's picture moved";
    }
}

} // namespace
} // namespace orvane::editor
