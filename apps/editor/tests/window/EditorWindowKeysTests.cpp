// The window's keys in a real editor window on the X display, with the desktop's key
// bindings (which bind Delete to Ctrl+D as well): each acts on the selection of the
// panel that has the focus, and no shortcut of the window reaches past a panel's own
// use of a key (the Content Browser's files, the Hierarchy's entities, the text of a
// field or of the code editor); the window's own keys; Escape, which cancels an edit
// in the Inspector, and Ctrl+Z right after Return there, which undoes it in the scene.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/panels/QuickOpenDialog.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"
#include "graph/GraphView.h"
#include "panels/scene/InspectorRows.h"

namespace orvane::editor {
namespace {

namespace fs = std::filesystem;

class EditorWindowKeysTest : public orvane::test::XvfbWindowTest {
protected:
    void SetUp() override
    {
        XvfbWindowTest::SetUp();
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
        // A box that closed may leave no window active.
        QApplication::setActiveWindow(window_.get());
        widget.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget.hasFocus(); }, 10'000));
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
    {
        // Ctrl+D is the panel's Duplicate, not the desktop's second Delete key.
        const orvane::test::NoDialog noQuestion;
        QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    }
    EXPECT_TRUE(fs::exists(content_ / "gamma 2.txt"));
    EXPECT_TRUE(fs::exists(content_ / "gamma.txt"));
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

// The window's own keys, pressed on the active window: quick open, back to the scene
// tab, redo by either of its keys, Save As and Exit.
TEST_F(EditorWindowKeysTest, TheWindowsOwnKeysDoWhatTheirCommandsSay)
{
    EditorWindow* window = window_.get();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(window, key, modifiers); };

    press(Qt::Key_P, Qt::ControlModifier);
    auto* quickOpen = window->findChild<QuickOpenDialog*>();
    ASSERT_NE(quickOpen, nullptr);
    EXPECT_TRUE(quickOpen->isVisible());
    quickOpen->close();

    auto* tabs = window->findChild<QTabWidget*>("mainTabs");
    window->setDockInMainArea(window->findChild<QDockWidget*>("dock.console"), true);
    ASSERT_EQ(tabs->currentIndex(), 1);
    // Not in a text field, whose own Ctrl+Y would win.
    focus(*tabs);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);

    const std::size_t count = entities();
    for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                       QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
        SCOPED_TRACE(QKeySequence(redo).toString().toStdString());
        window->context().createEntity(QStringLiteral("Box"), {}, false);
        window->context().undoStack().undo();
        ASSERT_EQ(entities(), count);
        focus(*tabs);
        press(redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(entities(), count + 1);
        window->context().undoStack().undo();
    }

    {
        auto cancelled = orvane::test::cancelFileDialog();
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(cancelled.answered()) << "Ctrl+Shift+S opens Save As";
    }

    window->context().createEntity(QStringLiteral("Box"), {}, false);
    QApplication::setActiveWindow(window);
    {
        auto unsaved = orvane::test::answerMessageBox(QMessageBox::Discard);
        press(Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(unsaved.answered());
    }
    EXPECT_FALSE(window->isVisible());
}

// Escape in one of the Inspector's fields cancels what was typed: the field shows the
// stored value again, and neither Escape nor a click elsewhere afterwards changes the
// scene or its history.
TEST_F(EditorWindowKeysTest, EscapeInAnInspectorFieldCancelsTheEdit)
{
    EditorContext& context = window_->context();
    for (const char* key : {"Script", "NavAgent"}) {
        context.addComponent(crate_, *ComponentRegistry::builtin().find(key));
    }
    Scene& scene = *window_->editScene();
    const Entity crate = scene.findByUuid(crate_);
    scene.registry().get<ScriptComponent>(crate).parameters = "speed=2";
    context.notifyStructureChanged();
    context.markSaved();
    context.select(crate_);
    const int steps = context.undoStack().count();
    auto* inspector = window_->findChild<InspectorPanel*>();
    auto* files = window_->findChild<ContentBrowserPanel*>()->findChild<QListView*>();

    const auto row = [inspector](const char* key, const char* label) { return inspectorRow(*inspector, key, label); };
    struct Case {
        const char* name;
        std::function<QWidget*()> field;
        QString typed; // after what the field shows, or in place of a number
        std::function<std::string()> stored;
    };
    const Case cases[] = {
        {"name", [&] { return inspector->content()->findChild<QLineEdit*>(QStringLiteral("entityName")); },
         QStringLiteral("XY"), [&] { return scene.nameOf(crate); }},
        {"text", [&] { return row("Script", "Parameters"); }, QStringLiteral("XY"),
         [&] { return scene.registry().get<ScriptComponent>(crate).parameters; }},
        {"number", [&] { return row("NavAgent", "Speed"); }, QStringLiteral("42"),
         [&] { return std::to_string(scene.registry().get<NavAgentComponent>(crate).speed); }},
        {"vector", [&] { return row("Transform", "Position")->findChild<QDoubleSpinBox*>(); }, QStringLiteral("42"),
         [&] { return std::to_string(scene.registry().get<TransformComponent>(crate).position.x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* field = c.field();
        ASSERT_NE(field, nullptr);
        const std::string stored = c.stored();
        const std::string shown = field->property("text").toString().toStdString();
        focus(*field);
        if (auto* box = qobject_cast<QDoubleSpinBox*>(field)) {
            box->selectAll();
        }
        QTest::keyClicks(field, c.typed);
        ASSERT_NE(field->property("text").toString().toStdString(), shown);
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(field->property("text").toString().toStdString(), shown);
        EXPECT_TRUE(field->hasFocus());

        QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                          files->viewport()->rect().bottomRight() - QPoint(4, 4));
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(c.stored(), stored);
        EXPECT_EQ(context.undoStack().count(), steps);
        EXPECT_FALSE(context.isDirty());
    }
}

// A rename in the Hierarchy confirmed with Return and Play arriving as one burst of
// input: the name goes into the edit scene before play copies it, so it is still there
// after Stop; the same for Stop right behind a rename made in the running copy, which
// stays out of the edit scene.
TEST_F(EditorWindowKeysTest, ARenameConfirmedRightBeforePlayOrStopStaysInItsScene)
{
    auto* tree = window_->findChild<QDockWidget*>(QStringLiteral("dock.hierarchy"))->findChild<QTreeView*>();
    QAction* play = orvane::test::findAction(*window_, "Play");
    QAction* stop = orvane::test::findAction(*window_, "Stop");
    // Types `name` over `shown` in its row and posts Return with `then` right behind it.
    const auto renameThen = [&](const QString& shown, const QString& name, QAction* then) {
        const QModelIndexList found =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, shown, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        focus(*tree);
        tree->setCurrentIndex(found.front());
        tree->edit(found.front());
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                return editor != nullptr && tree->isAncestorOf(editor);
            },
            10'000));
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        QMetaObject::invokeMethod(then, &QAction::trigger, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isPlaying() == (then == play); }, 10'000));
    };
    const Scene& edited = *window_->editScene();

    renameThen(QStringLiteral("Crate"), QStringLiteral("Renamed"), play);
    QCoreApplication::processEvents();
    const Scene* running = window_->context().scene();
    ASSERT_NE(running, &edited);
    EXPECT_EQ(edited.nameOf(edited.findByUuid(crate_)), "Renamed");
    EXPECT_EQ(running->nameOf(running->findByUuid(crate_)), "Renamed");

    renameThen(QStringLiteral("Renamed"), QStringLiteral("Played"), stop);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.nameOf(edited.findByUuid(crate_)), "Renamed");
    EXPECT_TRUE(window_->context().isDirty());
}

// A name or a number typed into the Inspector and not confirmed with Return when the
// window closes, or when Ctrl+S saves, is taken in first: closing asks about the scene,
// and the saved file holds what was typed.
TEST_F(EditorWindowKeysTest, WhatIsTypedInTheInspectorIsSavedAtClosingOrCtrlS)
{
    struct Case {
        const char* name;
        std::function<QWidget*(InspectorPanel&)> field;
        QString typed;
        std::function<std::string(const Scene&, Entity)> stored;
        std::string expected;
    };
    const Case cases[] = {
        {"name", [](InspectorPanel& inspector) { return inspector.content()->findChild<QLineEdit*>("entityName"); },
         QStringLiteral("Typed name"), [](const Scene& scene, Entity crate) { return scene.nameOf(crate); },
         "Typed name"},
        {"number",
         [](InspectorPanel& inspector) {
             return static_cast<QWidget*>(
                 inspector.content()->findChild<QWidget*>(QStringLiteral("Transform"))->findChild<QDoubleSpinBox*>());
         },
         QStringLiteral("42"),
         [](const Scene& scene, Entity crate) {
             return std::to_string(scene.registry().get<TransformComponent>(crate).position.x);
         },
         std::to_string(42.0f)},
    };
    // Each case has a window of its own: the fixture's would share its application-wide
    // keys.
    window_->hide();
    for (const bool closing : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closing ? ", closing" : ", Ctrl+S"));
            auto project = Project::create(dir_.path() / (std::string(c.name) + (closing ? " closed" : " saved")),
                                           "Demo", ProjectTemplate::Empty);
            ASSERT_TRUE(project.has_value());
            EditorWindow window(app_, std::move(*project));
            const Uuid crateId =
                window.editScene()->uuidOf(window.context().createEntity(QStringLiteral("Crate"), {}, false));
            ASSERT_TRUE(window.saveScene());
            window.show();
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            window.context().select(crateId);
            auto* inspector = window.findChild<InspectorPanel*>();
            QWidget* field = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (field = c.field(*inspector)) != nullptr; }, 10'000));
            for (QWidget* up = field; up != nullptr; up = up->parentWidget()) {
                if (auto* dock = qobject_cast<QDockWidget*>(up)) {
                    dock->raise();
                }
            }
            field->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 10'000));
            QMetaObject::invokeMethod(field, "selectAll");
            QTest::keyClicks(field, c.typed);
            ASSERT_FALSE(window.context().isDirty()) << "typing alone changes nothing yet";

            if (closing) {
                auto save = orvane::test::answerMessageBox("Unsaved changes", QMessageBox::Save);
                EXPECT_TRUE(window.close());
                EXPECT_TRUE(save.answered());
            } else {
                QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
                EXPECT_FALSE(window.context().isDirty());
            }
            const auto saved = SceneSerializer::load(window.scenePath().toStdString());
            ASSERT_TRUE(saved.has_value()) << saved.error().message;
            EXPECT_EQ(c.stored(**saved, (*saved)->findByUuid(crateId)), c.expected);
        }
    }
}

// Return writes a field's edit and leaves the focus in the field: Ctrl+Z there undoes
// that edit in the scene and the field shows the value back, and the window's redo
// keys bring it again. Text typed and not yet written keeps Ctrl+Z for itself.
TEST_F(EditorWindowKeysTest, UndoKeysInAFieldJustWrittenUndoTheScenesEdit)
{
    EditorContext& context = window_->context();
    context.addComponent(crate_, *ComponentRegistry::builtin().find("Script"));
    context.select(crate_);
    Scene& scene = *window_->editScene();
    const Entity crate = scene.findByUuid(crate_);
    auto* inspector = window_->findChild<InspectorPanel*>();
    struct Case {
        const char* name;
        std::function<QWidget*()> field;
        QString typed;
        std::function<std::string()> stored;
    };
    const Case cases[] = {
        {"text", [&] { return inspectorRow(*inspector, "Script", "Parameters"); }, QStringLiteral("speed=3"),
         [&] { return scene.registry().get<ScriptComponent>(crate).parameters; }},
        {"vector", [&] { return inspectorRow(*inspector, "Transform", "Position")->findChild<QDoubleSpinBox*>(); },
         QStringLiteral("42"),
         [&] { return std::to_string(scene.registry().get<TransformComponent>(crate).position.x); }},
    };
    const auto text = [](const QWidget* field) { return field->property("text").toString().toStdString(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* field = c.field();
        ASSERT_NE(field, nullptr);
        const std::string before = c.stored();
        const std::string shownBefore = text(field);
        focus(*field);
        QMetaObject::invokeMethod(field, "selectAll");
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        const std::string written = c.stored();
        ASSERT_NE(written, before);
        const std::string shownWritten = text(field);
        ASSERT_TRUE(field->hasFocus());

        for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                           QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
            SCOPED_TRACE(QKeySequence(redo).toString().toStdString());
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(c.stored(), before);
            EXPECT_EQ(text(field), shownBefore);
            QTest::keyClick(field, redo.key(), redo.keyboardModifiers());
            EXPECT_EQ(c.stored(), written);
            EXPECT_EQ(text(field), shownWritten);
            EXPECT_TRUE(field->hasFocus());
        }

        QTest::keyClicks(field, QStringLiteral("9"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(field), shownWritten) << "the field's own typing is undone";
        EXPECT_EQ(c.stored(), written);
    }
}

} // namespace
} // namespace orvane::editor
