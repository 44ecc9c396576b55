// The window's keys in a real editor window, offscreen: each acts on the selection of
// the panel that has the focus, and no shortcut of the window reaches past a panel's
// own use of a key (the Content Browser's files, the Hierarchy's entities, the text of
// a field or of the code editor).

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

namespace fs = std::filesystem;

class EditorWindowKeysTest : public orvane::test::WindowTest {
protected:
    void SetUp() override
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        ASSERT_TRUE(project.has_value());
        content_ = project->rootDir() / "Content";
        for (const char* name : {"alpha.txt", "gamma.txt", "Player.cpp"}) {
            orvane::test::writeFileBytes(content_ / name, "int x;\n");
        }
        window_ = std::make_unique<EditorWindow>(app_, std::move(*project));
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        crate_ = window_->editScene()->uuidOf(window_->context().createEntity(QStringLiteral("Crate"), {}, false));
        window_->context().markSaved();
    }

    // Focuses `widget` of the active window, shown in front of its dock's tab group.
    void focus(QWidget& widget)
    {
        for (QWidget* up = &widget; up != nullptr; up = up->parentWidget()) {
            if (auto* dock = qobject_cast<QDockWidget*>(up)) {
                dock->raise();
            }
        }
        // A box that closed leaves no window active on the offscreen platform.
        QApplication::setActiveWindow(window_.get());
        widget.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &widget; }, 2000));
    }

    std::size_t entities() const { return window_->editScene()->entityCount(); }

    // The scene as the keys found it: the crate there, nothing changed.
    void expectSceneLeftAlone(std::size_t count) const
    {
        EXPECT_EQ(entities(), count);
        EXPECT_FALSE(isNull(window_->editScene()->findByUuid(crate_)));
        EXPECT_FALSE(window_->context().isDirty());
    }

    orvane::test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
    fs::path content_;
    std::unique_ptr<EditorWindow> window_;
    Uuid crate_;
};

TEST_F(EditorWindowKeysTest, KeysActOnTheSelectionOfThePanelThatHasTheFocus)
{
    const std::size_t count = entities();
    QAction* grid = orvane::test::findAction(*window_, "Show Grid");
    ASSERT_TRUE(grid->isChecked());

    // The Content Browser: a file found by typing its name, then Delete asks about it
    // (Return keeps it) and Ctrl+D duplicates it; the scene's selected entity stays.
    auto* browser = window_->findChild<ContentBrowserPanel*>();
    ASSERT_EQ(browser->currentFolder(), app::toQString(content_));
    auto* list = browser->findChild<QListView*>();
    auto* files = static_cast<QFileSystemModel*>(list->model());
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(list->rootIndex()) == 4; }, 5000));
    focus(*list);
    QTest::keyClicks(list, QStringLiteral("ga"));
    EXPECT_EQ(files->fileName(list->currentIndex()), "gamma.txt");
    EXPECT_TRUE(grid->isChecked()) << "G was typed into the list, not the window's Show Grid";
    {
        orvane::test::SeenBox seen;
        auto keep = orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Return, &seen);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(keep.answered());
        EXPECT_EQ(seen.text, "Move gamma.txt to the trash?");
    }
    EXPECT_TRUE(fs::exists(content_ / "gamma.txt"));
    expectSceneLeftAlone(count);
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(content_ / "gamma 2.txt"));
    expectSceneLeftAlone(count);

    // A text field and the code editor keep Ctrl+D, the visual script's canvas its
    // Delete and Ctrl+D (for its nodes), a list box the letters that pick an option.
    auto* name = window_->findChild<QLineEdit*>(QStringLiteral("entityName"));
    ASSERT_NE(name, nullptr);
    CodeEdit* code = window_->findChild<CodeEditorPanel*>()->openFile(app::toQString(content_ / "Player.cpp"), 0);
    ASSERT_NE(code, nullptr);
    auto* canvas = window_->findChild<GraphView*>();
    auto* levels = window_->findChild<QDockWidget*>(QStringLiteral("dock.console"))->findChild<QComboBox*>();
    ASSERT_NE(levels, nullptr);
    const std::pair<QWidget*, QKeyCombination> kept[] = {
        {name, QKeyCombination(Qt::ControlModifier, Qt::Key_D)},
        {code, QKeyCombination(Qt::ControlModifier, Qt::Key_D)},
        {canvas, QKeyCombination(Qt::ControlModifier, Qt::Key_D)},
        {canvas, QKeyCombination(Qt::Key_Delete)},
        {levels, QKeyCombination(Qt::Key_G)},
    };
    for (const auto& [field, key] : kept) {
        SCOPED_TRACE(std::string(field->metaObject()->className()) + " " + QKeySequence(key).toString().toStdString());
        focus(*field);
        QTest::keyClick(field, key.key(), key.keyboardModifiers());
        expectSceneLeftAlone(count);
        EXPECT_TRUE(grid->isChecked());
    }

    // Ctrl+S saves the document of the panel that has the focus.
    orvane::test::writeFileBytes(content_ / "Rules.ograph", R"({"nodes": []})");
    auto* graph = window_->findChild<GraphEditorPanel*>();
    ASSERT_TRUE(graph->open(app::toQString(content_ / "Rules.ograph")));
    graph->addVariable(QStringLiteral("score"), QStringLiteral("number"));
    ASSERT_TRUE(graph->isDirty());
    focus(*canvas);
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(graph->isDirty());

    // The Hierarchy: the keys act on the scene's entities, with no question.
    const orvane::test::NoDialog noQuestion;
    auto* hierarchy = window_->findChild<QDockWidget*>(QStringLiteral("dock.hierarchy"))->findChild<QTreeView*>();
    focus(*hierarchy);
    QTest::keyClick(hierarchy, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(entities(), count + 1);
    QTest::keyClick(hierarchy, Qt::Key_Delete);
    EXPECT_EQ(entities(), count);
    window_->context().select(crate_);
    QTest::keyClick(hierarchy, Qt::Key_Delete);
    EXPECT_TRUE(isNull(window_->editScene()->findByUuid(crate_)));
}

} // namespace
} // namespace orvane::editor
