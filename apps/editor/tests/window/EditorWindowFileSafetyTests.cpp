// The editor window never replaces a file of the user's that the user did not ask it
// to, offscreen on a real project: a default scene that exists but does not load is
// left alone, Save As and Save as Prefab ask about the name they really write, a
// scene file changed on disk since it was read is not silently overwritten, every
// document writer replaces a link instead of writing through it and keeps the old
// file when it cannot write, and nothing is written outside the project through a
// link inside it.

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QImage>
#include <QMessageBox>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/FileWriterChecks.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

namespace stdfs = std::filesystem;

// Creates an empty project on disk for each test and keeps only its paths, so tests can alter its
// files before or after a window reads them. Dialog answers are armed as local objects before the
// action that opens the dialog, and the files are then compared with what they held before.
// elsewhere_ is a second temporary folder that stands for places outside the project.
class EditorFileSafetyTest : public orvane::test::WindowTest {
protected:
    EditorFileSafetyTest()
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        root_ = project->rootDir();
        defaultScene_ = project->defaultScenePath();
    }

    // Loads the project from disk on each call, so the window sees whatever the test last wrote to
    // the descriptor or the default scene. The check is an EXPECT because a fatal ASSERT can't be
    // used in a function that returns a value.
    std::unique_ptr<EditorWindow> open()
    {
        auto project = Project::load(root_);
        EXPECT_TRUE(project.has_value());
        return std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    // Matches the shown text exactly, so the menu texts used below must carry the single character
    // "…" and not three dots.
    static QAction* action(EditorWindow& window, const QString& text)
    {
        for (QAction* candidate : window.findChildren<QAction*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    // Goes through the context's edit, which is what marks the scene as unsaved. The name "Edited"
    // also serves as a marker: tests that read it back from a file know that the window's own
    // scene was written there.
    static void makeDirty(EditorWindow& window)
    {
        window.context().edit("Rename", [](Scene& scene) { scene.setName("Edited"); });
    }

    // The id is taken inside the edit, where the scene is at hand, and selected once the edit is
    // over. The selection is what Save Selection as Prefab works on.
    static void selectNew(EditorWindow& window, const char* name)
    {
        Uuid id;
        window.context().edit("Create", [&](Scene& scene) { id = scene.uuidOf(scene.createEntity(name)); });
        window.context().select(id);
    }

    static QString text(const stdfs::path& path) { return app::toQString(path); }

    orvane::test::TempDir dir_;
    orvane::test::TempDir elsewhere_;
    // Windows hold on to this context, and each test keeps its window in a local variable, so the
    // window is gone before the context is. The temporary folders are declared earlier and are
    // therefore destroyed after it.
    app::AppContext app_{app::AppOptions{}};
    stdfs::path root_;
    stdfs::path defaultScene_;
};

TEST_F(EditorFileSafetyTest, ADefaultSceneThatDoesNotLoadSurvivesASaveByteForByte)
{
    // A sound header left open after its last comma. Each case that uses it adds only the entities
    // and the closing brace, so what stops the load is in the entities and not in the header.
    const std::string head = R"({"format": "orvane.scene", "version": 1, "name": "Mine", )";
    struct Case {
        const char* name;
        std::string bytes; // empty: a FIFO
    };
    // Each entry fails for a different reason: version 2 where the header above has 1, entities 1
    // and 2 that are each other's parent, 1e999 where a double ends near 1.8e308, and a file that
    // is no regular file at all.
    const Case cases[] = {
        {"written by a newer engine", R"({"format": "orvane.scene", "version": 2, "name": "Mine", "entities": []})"},
        {"a parent cycle", head + R"("entities": [{"uuid": "1", "parent": "2"}, {"uuid": "2", "parent": "1"}]})"},
        {"a number out of range",
         head + R"("entities": [{"uuid": "1", "components": {"Transform": {"position": [1e999, 0, 0]}}}]})"},
        {"a FIFO", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name must be free first: a FIFO can't be made over an existing file, and opening a
        // FIFO left there for writing could block for want of a reader.
        stdfs::remove(defaultScene_);
        if (c.bytes.empty()) {
            ASSERT_TRUE(orvane::test::makeFifo(defaultScene_));
        } else {
            orvane::test::writeFileBytes(defaultScene_, c.bytes);
        }
        // Checks the premise of the case: if the bytes did load, the rest would pass or fail for
        // the wrong reason. For the FIFO it also shows that the load returns instead of waiting
        // for a writer.
        ASSERT_FALSE(SceneSerializer::load(defaultScene_).has_value());

        // Armed before the window exists, because opening the default scene is what brings up the
        // box. The wait below allows for a box that comes only after open() has returned.
        auto why = orvane::test::answerMessageBox(QMessageBox::Ok);
        auto window = open();
        ASSERT_TRUE(why.wait());
        // With no path bound, a later save has no file to fall back on and must ask for one. This
        // is what keeps the unreadable default scene from being replaced by the empty "Untitled"
        // one.
        EXPECT_TRUE(window->scenePath().isEmpty());
        EXPECT_EQ(window->editScene()->name(), "Untitled");
        EXPECT_FALSE(window->context().isDirty());

        // The user edits and presses Ctrl+S: the window asks where to save, and a
        // cancelled answer writes nothing anywhere.
        makeDirty(*window);
        {
            const auto cancel = orvane::test::cancelFileDialog();
            action(*window, "Save Scene")->trigger();
            EXPECT_TRUE(cancel.answered());
        }
        // A FIFO is checked by its type alone, since reading it would block. The status is taken
        // without following links, so a link put in its place would not pass.
        if (c.bytes.empty()) {
            EXPECT_TRUE(stdfs::is_fifo(stdfs::symlink_status(defaultScene_)));
        } else {
            EXPECT_EQ(orvane::test::readFileBytes(defaultScene_), c.bytes);
        }
        EXPECT_TRUE(window->context().isDirty());
    }
}

TEST_F(EditorFileSafetyTest, SaveDialogsAskAboutTheNameWithItsSuffixBeforeReplacingIt)
{
    struct Case {
        const char* action;
        stdfs::path typed; // as the user typed it, without the suffix
        const char* suffix;
    };
    const Case cases[] = {
        {"Save Scene As…", root_ / "Content" / "Scenes" / "Other", ".oscene"},
        {"Save Selection as Prefab…", root_ / "Content" / "Prefabs" / "Tree", ".oprefab"},
    };
    auto window = open();
    selectNew(*window, "Tree");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The += of a path appends plain text without a separator, so "Other" and ".oscene" give
        // "Other.oscene", where /= would give a file inside a folder "Other". It works on a copy
        // and leaves the typed name as it was.
        const stdfs::path existing = stdfs::path(c.typed) += c.suffix;
        stdfs::create_directories(existing.parent_path());
        orvane::test::writeFileBytes(existing, "the user's other file");
        orvane::test::SeenFileDialog dialog;
        orvane::test::SeenBox question;
        {
            // Three answers take part in one trigger: the name is typed, the question about
            // replacing is answered with No, and the file dialog, still open after that No, is
            // cancelled. Without StaysOpen the first answer would expect the dialog to close on
            // the typed name.
            auto typed =
                orvane::test::answerFileDialog(text(c.typed), &dialog, orvane::test::FileDialogAfter::StaysOpen);
            auto keep = orvane::test::answerMessageBox(QMessageBox::No, question);
            auto cancel = orvane::test::cancelFileDialog();
            action(*window, c.action)->trigger();
            EXPECT_TRUE(keep.answered());
            EXPECT_TRUE(cancel.answered());
        }
        // Qt gives the default suffix without its dot, so the dot is added before comparing:
        // "oscene" becomes ".oscene".
        EXPECT_EQ("." + dialog.defaultSuffix, c.suffix) << "the dialog's default suffix";
        // The question must name the file that would be replaced, "Other.oscene", and not just
        // contain what was typed.
        EXPECT_TRUE(question.text.contains(QString::fromStdString(existing.filename().string())))
            << question.text.toStdString();
        EXPECT_EQ(orvane::test::readFileBytes(existing), "the user's other file");
        {
            // The same name again, now with Yes. This shows that the refusal above came from the
            // answer and that the action can replace the file once the user agrees.
            auto typed = orvane::test::answerFileDialog(text(c.typed));
            auto replace = orvane::test::answerMessageBox(QMessageBox::Yes);
            action(*window, c.action)->trigger();
            EXPECT_TRUE(replace.answered());
        }
        EXPECT_NE(orvane::test::readFileBytes(existing), "the user's other file");
    }
    // Checked after both cases: Save As binds the window to the new file, and the prefab save that
    // follows must leave that binding alone.
    EXPECT_EQ(window->scenePath(), text(root_ / "Content" / "Scenes" / "Other.oscene"));
}

TEST_F(EditorFileSafetyTest, ASceneChangedOnDiskIsOverwrittenReloadedOrKeptAsTheUserAnswers)
{
    auto window = open();
    // Saves a valid scene straight to the window's file without the window's knowledge, and
    // returns the bytes so that a test can tell later whether they were touched.
    const auto writeOutside = [&](const char* name) {
        Scene outside(name);
        outside.createEntity("Theirs");
        EXPECT_TRUE(SceneSerializer::save(outside, defaultScene_).has_value());
        return orvane::test::readFileBytes(defaultScene_);
    };
    const std::string theirs = writeOutside("Outside");
    makeDirty(*window);
    {
        auto cancel = orvane::test::answerMessageBox(QMessageBox::Cancel);
        EXPECT_FALSE(window->saveScene());
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(orvane::test::readFileBytes(defaultScene_), theirs);
    EXPECT_TRUE(window->context().isDirty());
    {
        // Reloaded, the scene is as its file again: nothing is left unsaved.
        auto reload = orvane::test::answerMessageBox(QStringLiteral("Reload"));
        // Reload counts as a successful save although nothing is written: the window takes over
        // the file's scene, drops the "Edited" name, and the bytes on disk stay the other
        // writer's.
        EXPECT_TRUE(window->saveScene());
        EXPECT_TRUE(reload.answered());
    }
    EXPECT_EQ(window->editScene()->name(), "Outside");
    EXPECT_FALSE(window->context().isDirty());
    EXPECT_EQ(orvane::test::readFileBytes(defaultScene_), theirs);

    // After the reload the window knows the file as it is now, so it takes another outside write
    // to bring the question up again.
    writeOutside("Outside again");
    makeDirty(*window);
    {
        auto overwrite = orvane::test::answerMessageBox(QStringLiteral("Overwrite"));
        EXPECT_TRUE(window->saveScene());
        EXPECT_TRUE(overwrite.answered());
    }
    EXPECT_EQ(SceneSerializer::load(defaultScene_).value()->name(), "Edited");
}

TEST_F(EditorFileSafetyTest, SceneAndPrefabSavesReplaceLinksAndKeepTheOldFileWhenTheyCannotWrite)
{
    auto window = open();
    selectNew(*window, "Tree");
    const stdfs::path prefab = root_ / "Content" / "Prefabs" / "Tree.oprefab";
    // Each entry gives a name, the file written and a function that performs one save and returns
    // whether it succeeded. The function is told when a failure is expected, because the window
    // then shows one more box that has to be answered.
    const orvane::test::FileWriter writers[] = {
        {"scene", defaultScene_,
         [&](bool failureExpected) {
             // The case changed the file since the window read it: the window asks first.
             auto overwrite = orvane::test::answerMessageBox(QStringLiteral("Overwrite"));
             // An answer is armed by constructing it, so both are optional and just one is built
             // for each run. They live to the end of the function and so cover the whole save.
             std::optional<orvane::test::DialogAnswer> error;
             std::optional<orvane::test::NoDialog> noError; // an unexpected box fails instead of hanging
             if (failureExpected) {
                 error.emplace(orvane::test::answerMessageBox(QMessageBox::Ok));
             } else {
                 noError.emplace();
             }
             makeDirty(*window);
             const orvane::test::LogCapture log;
             const bool saved = window->saveScene();
             // The box goes away; the log keeps which file could not be saved and why.
             const std::vector<std::string> logged = log.texts(LogLevel::Error, "Editor");
             const std::string failure = "could not save '" + defaultScene_.string() + "': ";
             // One error line for a failed save and none for a good one. The line must also be
             // longer than its fixed beginning, so a message that ends after the colon, with no
             // reason, does not pass.
             EXPECT_EQ(logged.size(), failureExpected ? 1u : 0u);
             for (const std::string& line : logged) {
                 EXPECT_TRUE(line.starts_with(failure) && line.size() > failure.size()) << line;
             }
             return saved;
         }},
        {"prefab", prefab,
         [&](bool failureExpected) {
             // The action returns no result, so success is read from the status bar. A "Saved
             // prefab" message left by an earlier run would otherwise make a failed save look like
             // a good one.
             window->statusBar()->clearMessage();
             // The dialog asks before replacing what is there, whatever it is.
             auto typed = orvane::test::answerFileDialog(text(prefab));
             auto replace = orvane::test::answerMessageBox(QMessageBox::Yes);
             std::optional<orvane::test::DialogAnswer> error;
             if (failureExpected) {
                 error.emplace(orvane::test::answerMessageBox(QMessageBox::Ok));
             }
             action(*window, "Save Selection as Prefab…")->trigger();
             return window->statusBar()->currentMessage() == "Saved prefab Tree.oprefab";
         }},
    };
    for (const auto& writer : writers) {
        orvane::test::checkFileWriter(writer);
    }
}

TEST_F(EditorFileSafetyTest, NothingIsWrittenOutsideTheProjectThroughALinkInsideIt)
{
    auto window = open();
    selectNew(*window, "Tree");
    // Puts a link to the outside folder where the project expects a folder of its own. What is
    // there must go first, as a link can't be created over an existing name, and the parent must
    // exist.
    const auto linkFolder = [&](const stdfs::path& folder) {
        stdfs::remove_all(folder);
        stdfs::create_directories(folder.parent_path());
        stdfs::create_directory_symlink(elsewhere_.path(), folder);
    };
    // What lies elsewhere before: a scene of the user's, reached through a link.
    Scene theirs("Theirs");
    ASSERT_TRUE(SceneSerializer::save(theirs, elsewhere_ / "Theirs.oscene").has_value());
    const std::string theirBytes = orvane::test::readFileBytes(elsewhere_ / "Theirs.oscene");
    // A model from outside, to import.
    const orvane::test::TempDir downloads;
    orvane::test::writeFileBytes(downloads / "Rock.gltf", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[]}]})");

    struct Case {
        const char* name;
        stdfs::path linked;
        std::function<void()> act;
        stdfs::path typed = {}; // what the user types into the save dialog the action opens
    };
    // These take different routes to the disk, and the link sits at a different folder in each.
    // All of them must end in a box that is answered with Ok, with the outside folder unchanged.
    const Case cases[] = {
        {"a model import", root_ / "Content" / "Models",
         [&] { window->importModels({text(downloads / "Rock.gltf")}, text(root_ / "Content" / "Models")); }},
        {"a prefab", root_ / "Content" / "Prefabs", [&] { action(*window, "Save Selection as Prefab…")->trigger(); },
         root_ / "Content" / "Prefabs" / "Tree.oprefab"},
        {"a new scene", root_ / "Content" / "Levels",
         [&] { window->createSceneFile(text(root_ / "Content" / "Levels" / "New.oscene")); }},
        {"the default input settings", root_ / "Config", [&] { window->openInputSettings(); }},
        {"a scene opened through the link", root_ / "Content" / "Linked",
         [&] {
             // Opening through the link is allowed, and only the save back through it is refused.
             // The ASSERT leaves just this function, so the checks after the action still run.
             ASSERT_TRUE(window->openScene(text(root_ / "Content" / "Linked" / "Theirs.oscene"), false));
             makeDirty(*window);
             EXPECT_FALSE(window->saveScene());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkFolder(c.linked);
        // Only a case with a typed name opens a file dialog, so an answer is armed for that one
        // alone.
        std::optional<orvane::test::DialogAnswer> typed;
        if (!c.typed.empty()) {
            typed.emplace(orvane::test::answerFileDialog(text(c.typed)));
        }
        auto refused = orvane::test::answerMessageBox(QMessageBox::Ok);
        c.act();
        EXPECT_TRUE(refused.answered());
        // A default directory_iterator marks the end, so the distance is the number of entries. It
        // must stay 1, the scene saved there above; the byte comparison that follows covers that
        // one file's content.
        EXPECT_EQ(std::distance(stdfs::directory_iterator(elsewhere_.path()), stdfs::directory_iterator()), 1)
            << "a file was written elsewhere";
        EXPECT_EQ(orvane::test::readFileBytes(elsewhere_ / "Theirs.oscene"), theirBytes);
        // Removes the link itself and not the folder it points to, so the next case starts with
        // its own link only and the outside scene survives.
        stdfs::remove(c.linked);
    }
}

// The descriptor is the user's file too: a save of the scene never puts back what
// another writer (the hub's Project Settings, a pull) changed in it. It writes the
// descriptor only to record the running engine, over what the file holds then, and
// shows the values read again.
TEST_F(EditorFileSafetyTest, ASceneSaveKeepsWhatAnotherWriterChangedInTheDescriptor)
{
    const stdfs::path descriptor = Project::load(root_).value().descriptorFile();
    // Acts as the other program: it loads its own copy of the project, changes it and saves it. An
    // engine version, when given, is put in afterwards by editing the file's text, in place of the
    // version that the save recorded.
    const auto writeElsewhere = [&](const char* description, const std::string& engine = {}) {
        Project theirs = Project::load(root_).value();
        theirs.setName("Their Name");
        theirs.setDescription(description);
        ASSERT_TRUE(theirs.save().has_value());
        if (!engine.empty()) {
            std::string text = orvane::test::readFileBytes(descriptor);
            const std::string running = Project::load(descriptor).value().engineVersion();
            const std::string current = "\"engineVersion\": \"" + running + "\"";
            // Relies on the exact spacing of the saved descriptor: if the text were not found,
            // find would return npos and replace would throw, so a changed format ends the test
            // instead of going unnoticed.
            text.replace(text.find(current), current.size(), "\"engineVersion\": \"" + engine + "\"");
            orvane::test::writeFileBytes(descriptor, text);
        }
    };
    {
        SCOPED_TRACE("written by this engine: not written again");
        auto window = open();
        // Written after the window has loaded the project, so the window's copy is out of date.
        // Equal bytes after the save then show that the old copy was not written over the newer
        // file.
        writeElsewhere("theirs");
        const std::string theirs = orvane::test::readFileBytes(descriptor);
        makeDirty(*window);
        action(*window, "Save Scene")->trigger();
        EXPECT_FALSE(window->context().isDirty());
        EXPECT_EQ(orvane::test::readFileBytes(descriptor), theirs);
        EXPECT_EQ(window->project().name(), "Their Name");
        EXPECT_TRUE(window->windowTitle().contains("Their Name")) << window->windowTitle().toStdString();
    }
    {
        SCOPED_TRACE("written by an older engine: upgraded over their change");
        // Written twice on purpose: once before the window opens, so that it loads a descriptor of
        // version 0.0.1, and once after. If the upgrade used the window's own copy, the
        // description would go back to "before".
        writeElsewhere("before", "0.0.1");
        auto window = open();
        writeElsewhere("theirs after the window opened", "0.0.1");
        makeDirty(*window);
        action(*window, "Save Scene")->trigger();
        const Project written = Project::load(descriptor).value();
        EXPECT_EQ(written.description(), "theirs after the window opened");
        EXPECT_EQ(written.name(), "Their Name");
        EXPECT_NE(written.engineVersion(), "0.0.1");
        EXPECT_EQ(window->project().description(), "theirs after the window opened");
    }
}

// A descriptor from elsewhere may name a default scene outside the project: the window
// says so and starts on a new scene bound to no file, so Save asks for a name and
// nothing is read, written or created there.
TEST_F(EditorFileSafetyTest, ADefaultSceneOutsideTheProjectIsNeverOpenedNorWritten)
{
    Scene outsider("Outsider");
    ASSERT_TRUE(SceneSerializer::save(outsider, elsewhere_ / "x.oscene").has_value());
    const std::string outsiderBytes = orvane::test::readFileBytes(elsewhere_ / "x.oscene");
    struct Case {
        const char* name;
        std::string defaultScene;
    };
    // The first path leads from the project folder to a sibling folder "outside" that does not
    // exist and must not be created. The second names a scene that exists and is valid, so it
    // can't be turned down merely for being missing or unreadable.
    const Case cases[] = {
        {"climbing out", "../outside/x.oscene"},
        {"an absolute path to a scene", (elsewhere_ / "x.oscene").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project = Project::load(root_).value();
        project.setDefaultScene(c.defaultScene);
        ASSERT_TRUE(project.save().has_value());

        orvane::test::SeenBox why;
        auto told = orvane::test::answerMessageBox(QMessageBox::Ok, why);
        auto window = open();
        ASSERT_TRUE(told.wait());
        // The message must repeat the path as the descriptor has it, so the user can tell which
        // setting to change.
        EXPECT_TRUE(why.text.contains(QString::fromStdString(c.defaultScene))) << why.text.toStdString();
        EXPECT_TRUE(window->scenePath().isEmpty());
        EXPECT_EQ(window->editScene()->name(), "Untitled");

        makeDirty(*window);
        {
            auto cancel = orvane::test::cancelFileDialog();
            action(*window, "Save Scene")->trigger();
            EXPECT_TRUE(cancel.answered());
        }
        EXPECT_TRUE(window->context().isDirty());
        EXPECT_FALSE(stdfs::exists(dir_ / "outside"));
        EXPECT_EQ(orvane::test::readFileBytes(elsewhere_ / "x.oscene"), outsiderBytes);
        EXPECT_EQ(std::distance(stdfs::directory_iterator(elsewhere_.path()), stdfs::directory_iterator()), 1);
    }
}

// A scene file moved or deleted while open is not written again under its old name
// unasked: Cancel keeps the edits unsaved and writes nothing.
TEST_F(EditorFileSafetyTest, ASceneFileThatVanishedWhileOpenIsSavedOnlyWhereTheUserSays)
{
    auto window = open();
    // The file stays in the project under a new name, yet the window still holds the old path. It
    // has to notice that nothing is there any more.
    stdfs::rename(defaultScene_, root_ / "Content" / "Scenes" / "Moved.oscene");
    makeDirty(*window);
    {
        auto cancel = orvane::test::answerMessageBox(QStringLiteral("File Moved or Deleted"), QMessageBox::Cancel);
        EXPECT_FALSE(window->saveScene());
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_FALSE(stdfs::exists(defaultScene_));
    EXPECT_TRUE(window->context().isDirty());
    {
        auto here = orvane::test::answerMessageBox(QStringLiteral("Save Here"));
        // Once the user agrees, the old path is created again with the window's scene; the name
        // "Edited" read back below proves that the edits reached it.
        EXPECT_TRUE(window->saveScene());
        EXPECT_TRUE(here.answered());
    }
    EXPECT_EQ(SceneSerializer::load(defaultScene_).value()->name(), "Edited");
}

} // namespace
} // namespace orvane::editor
