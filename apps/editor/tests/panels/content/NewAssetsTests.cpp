// New assets from the content browser: the fixed templates as the runtime reads
// them, the Lua class names, and the New menu driven as a user would, with the
// dialogs answered by the window test kit.

#include <filesystem>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/runtime/AnimatorStateMachine.h>
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineFile.h>
#include <orvane/script/Graph.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "content/AssetTemplates.h"

namespace orvane::editor {
namespace {

TEST(AssetTemplates, TheLuaTemplateAndItsClassNames)
{
    // The exact length is pinned, so an edit that adds or drops even one character of the template
    // fails here.
    EXPECT_EQ(content::luaBehaviourTemplate().size(), 564);
    struct Case {
        const char* file;
        const char* className;
    };
    // Only the final ".lua" is cut off, then characters that cannot stand in a Lua name are
    // dropped, and "B" is put in front when the rest is empty or starts with a digit. So "2d
    // hero.lua" becomes "2dhero" and then "B2dhero", "-.lua" leaves nothing and gives "B", and
    // "Enemy.LUA.lua" keeps its inner "LUA".
    const Case cases[] = {
        {"my-player.lua", "myplayer"}, {"2d hero.lua", "B2dhero"}, {"-.lua", "B"},
        {"Enemy.LUA.lua", "EnemyLUA"}, {"Player.lua", "Player"},   {"_x9.lua", "_x9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(content::luaClassName(QString::fromUtf8(c.file)), QString::fromUtf8(c.className));
    }
    // One pass: a placeholder inside the path is not replaced again.
    const QString text = content::luaBehaviourText("P", "Content/%1/P.lua");
    EXPECT_TRUE(text.startsWith("-- P: a Lua behaviour. Put \"Content/%1/P.lua\" into")) << text.toStdString();
}

TEST(AssetTemplates, TheGraphAndAnimatorTemplatesLoadCleanly)
{
    orvane::test::TempDir dir;
    // Returns the path of the written file, ready to pass to a loader: the local QFile is closed
    // when the lambda returns, so the bytes are on disk before the load starts. The open is
    // checked with EXPECT because ASSERT returns no value and would not compile in a lambda that
    // returns a path.
    const auto writeFile = [&](const char* name, const QByteArray& bytes) {
        QFile file(app::toQString(dir / name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir / name;
    };
    std::vector<std::string> warnings;
    auto graph = visual::Graph::load(writeFile("Logic.ograph", content::visualScriptTemplate()), &warnings);
    ASSERT_TRUE(graph.has_value()) << graph.error().message;
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front()); // every type and pin is known
    EXPECT_EQ((*graph)->nodes.size(), 7u);
    ASSERT_EQ((*graph)->variables().size(), 1u);
    EXPECT_EQ((*graph)->events("event.update").size(), 1u);
    // Counted in the template's text, not in the loaded graph, so it pins the number of links as
    // written.
    EXPECT_EQ(content::visualScriptTemplate().count("\"fromPin\""), 6);

    auto animator = AnimatorStateMachine::load(writeFile("Character.oanim", content::animatorControllerTemplate()));
    EXPECT_TRUE(animator.has_value()) << animator.error().message;
}

// Drives a panel over a temporary project whose current folder is Content, so an asset made
// through the menu is expected at at("Content/...").
class NewAssetTest : public orvane::test::WindowTest {
protected:
    NewAssetTest() : panel(root(), nullptr)
    {
        QDir(root()).mkpath("Content");
        panel.navigate(at("Content"));
    }
    QString root() const { return app::toQString(dir_.path()); }
    QString at(const QString& relative) const { return root() + u'/' + relative; }

    // Picks `entry` from the New menu and answers its name prompt with `name`; with a
    // title, expects a warning box of that title and text next.
    void create(const QString& entry, const QString& name, const QString& title = {}, const QString& text = {})
    {
        // The answers are set up before the entry is triggered, because trigger() runs its
        // handlers before it returns and a modal dialog opened there would wait for input. Both
        // objects stay alive until answered() has been asked.
        auto answer = orvane::test::answerInputDialog(name);
        std::optional<orvane::test::DialogAnswer> warning;
        // An empty title means that no warning is expected; `text` is then ignored.
        if (!title.isEmpty()) {
            warning.emplace(expectWarning(title, text));
        }
        triggerNewEntry(entry);
        EXPECT_TRUE(answer.answered()) << entry.toStdString();
        if (warning) {
            EXPECT_TRUE(warning->answered()) << entry.toStdString();
        }
    }
    // Finds the entry by its exact text, including the "…" character, and triggers it without
    // popping up the menu.
    void triggerNewEntry(const QString& entry)
    {
        for (QToolButton* button : panel.findChildren<QToolButton*>()) {
            if (button->text() == u"New") {
                QMenu* menu = button->menu();
                // Emitted by hand because the menu is never shown here: its entries are filled in
                // by the handlers of this signal, so looking for one before it could find nothing.
                emit menu->aboutToShow();
                for (QAction* action : menu->actions()) {
                    if (action->text() == entry) {
                        action->trigger();
                        // Leaves at once, so one call triggers at most one entry and touches no
                        // action after the handlers have run.
                        return;
                    }
                }
            }
        }
        // Reached only when no entry matched. The failure is not fatal, so create() still goes on
        // to report its unanswered dialogs.
        ADD_FAILURE() << "no New entry " << entry.toStdString();
    }
    // Expects a warning box with `text` and answers it.
    orvane::test::DialogAnswer expectWarning(const QString& title, const QString& text)
    {
        // The title and text are captured by value because the callback runs after this function
        // has returned. It reports a mismatch as a message and success as an empty string.
        return orvane::test::DialogAnswer(
            "a warning", orvane::test::DialogAnswer::Source::Modal, [title, text](QWidget& widget) -> std::string {
                auto* box = qobject_cast<QMessageBox*>(&widget);
                // The null check comes first: a widget that is not a message box casts to null and
                // is reported without title or text.
                if (box == nullptr || box->windowTitle() != title || box->text() != text) {
                    return "unexpected box: " + (box ? (box->windowTitle() + ": " + box->text()).toStdString() : "");
                }
                box->button(QMessageBox::Ok)->click();
                return {};
            });
    }
    // A file that cannot be opened reads as empty, so comparing the result with non-empty content
    // also proves that the file exists.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay declared before `panel`: members are built in declaration order, and the panel's
    // initializer calls root(), which reads dir_.
    orvane::test::TempDir dir_;
    ContentBrowserPanel panel;
};

TEST_F(NewAssetTest, NewMenuListsItsNineEntries)
{
    triggerNewEntry("Prefab from Selection"); // fills the menu and emits its request
    QStringList entries;
    for (QToolButton* button : panel.findChildren<QToolButton*>()) {
        if (button->text() == u"New") {
            for (QAction* action : button->menu()->actions()) {
                entries << action->text();
            }
        }
    }
    // Comparing whole lists checks the order too, and a plain separator would show up as an empty
    // string.
    EXPECT_EQ(entries, (QStringList{"Folder…", "Scene…", "Material…", "Timeline…", "Visual Script…", "Lua Script…",
                                    "C++ Behaviour (advanced)…", "Animator Controller…", "Prefab from Selection"}));
}

TEST_F(NewAssetTest, AMaterialIsWrittenWithDefaultsAndNeverOverwritten)
{
    // Created before the asset, since a spy records only the signals emitted after its
    // construction.
    QSignalSpy selected(&panel, &ContentBrowserPanel::assetSelected);
    create("Material…", "Rock");
    const QString path = at("Content/Rock.omat");
    auto material = loadMaterial(app::toPath(path));
    ASSERT_TRUE(material.has_value()) << material.error().message;
    EXPECT_EQ(*material, MaterialAsset{});
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), path);

    const QByteArray before = read(path);
    // The second attempt gets both the prompt and the warning. The bytes stay the same and the
    // selection signal is not emitted again.
    create("Material…", "Rock", "New Material", "Could not create Rock (does it exist already?).");
    EXPECT_EQ(read(path), before);
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(NewAssetTest, ATimelineOfFiveSecondsOpensInTheTimelineEditor)
{
    QSignalSpy opened(&panel, &ContentBrowserPanel::openTimelineRequested);
    create("Timeline…", "Intro");
    const QString path = at("Content/Intro.otimeline");
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), path);
    auto timeline = loadTimeline(app::toPath(path));
    ASSERT_TRUE(timeline.has_value()) << timeline.error().message;
    EXPECT_FLOAT_EQ(timeline->duration, 5.0f);
    EXPECT_TRUE(timeline->tracks.empty());
}

TEST_F(NewAssetTest, ScenesAreOnlyRequestedForFreeNames)
{
    QSignalSpy requested(&panel, &ContentBrowserPanel::newSceneRequested);
    create("Scene…", "Level");
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), at("Content/Level.oscene"));
    EXPECT_FALSE(QFileInfo::exists(at("Content/Level.oscene"))); // the owner writes it

    // Opening for writing creates an empty file, which takes the name; the request above left it
    // free. The temporary QFile closes at the end of the statement.
    QFile(at("Content/Level.oscene")).open(QIODevice::WriteOnly);
    create("Scene…", "Level", "New Scene", "Level.oscene already exists.");
    EXPECT_EQ(requested.count(), 1);
}

TEST_F(NewAssetTest, BlankCancelledAndPathLikeNamesCreateNothing)
{
    QSignalSpy code(&panel, &ContentBrowserPanel::openCodeRequested);
    QSignalSpy graphs(&panel, &ContentBrowserPanel::openGraphRequested);
    // No title is passed, so a blank name is expected to be dropped without a warning, unlike the
    // names in the table below.
    create("Lua Script…", "   ");
    {
        // The block ends this answer's life before the cases below set up their own.
        auto cancel = orvane::test::cancelInputDialog();
        triggerNewEntry("Visual Script…");
        EXPECT_TRUE(cancel.answered());
    }
    struct Case {
        const char* entry;
        const char* name;
        const char* title;
        const char* text;
    };
    // The script and controller messages join the typed name and the extension, so ".." with
    // ".ograph" reads "...ograph". The material message shows the bare name, and the folder
    // message shows none.
    const Case cases[] = {
        {"Lua Script…", "a/b", "New Lua Script", "Could not create a/b.lua (does it exist already?)."},
        {"Visual Script…", "..", "New Visual Script", "Could not create ...ograph (does it exist already?)."},
        {"Material…", ".", "New Material", "Could not create . (does it exist already?)."},
        {"Folder…", "..", "New Folder", "Could not create the folder (does it exist already?)."},
        {"Animator Controller…", "../Up", "New Animator Controller",
         "Could not create ../Up.oanim (does it exist already?)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create(c.entry, c.name, c.title, c.text);
    }
    EXPECT_EQ(code.count(), 0);
    EXPECT_EQ(graphs.count(), 0);
    EXPECT_TRUE(QDir(at("Content")).isEmpty());
    // "../Up" would have landed here, beside Content, rather than inside it.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Content"});
    // Called directly, without the menu and its prompt, a refused name shows as an empty returned
    // path.
    EXPECT_TRUE(panel.createLuaScript("..").isEmpty());
    EXPECT_TRUE(panel.createMaterial("x/y").isEmpty());
}

TEST_F(NewAssetTest, LuaScriptsKeepTheirNameAndTheirCommentOnOneLine)
{
    QSignalSpy code(&panel, &ContentBrowserPanel::openCodeRequested);
    create("Lua Script…", "Enemy.lua");
    // The extension is matched by case: "Enemy.lua" is kept as typed, while "Enemy.LUA" gets
    // ".lua" added and becomes a second file.
    create("Lua Script…", "Enemy.LUA");
    ASSERT_EQ(code.count(), 2);
    EXPECT_EQ(code.at(0).at(0).toString(), at("Content/Enemy.lua"));
    EXPECT_EQ(code.at(1).at(0).toString(), at("Content/Enemy.LUA.lua"));
    EXPECT_TRUE(read(at("Content/Enemy.lua")).startsWith("-- Enemy: a Lua behaviour. Put \"Content/Enemy.lua\""));

    // The folder name holds a line break. Copied as it is into the script's first line, it would
    // end the Lua comment there and leave "os.exit()" at the start of a line of code. The expected
    // text has "?" in its place.
    const QString folder = at("Content/evil\nos.exit()");
    ASSERT_TRUE(QDir().mkpath(folder));
    panel.navigate(folder);
    const QString path = panel.createLuaScript("Player");
    ASSERT_FALSE(path.isEmpty());
    const QList<QByteArray> lines = read(path).split('\n');
    EXPECT_EQ(lines.at(0), "-- Player: a Lua behaviour. Put \"Content/evil?os.exit()/Player.lua\" into a Script "
                           "component's Behaviour field");
    EXPECT_EQ(lines.at(1), "-- (or drag this file onto an object). Saving reloads it, also while playing.");
    EXPECT_EQ(lines.size(), 20); // 19 lines and the final newline
}

TEST_F(NewAssetTest, VisualScriptsAndControllersOpenInTheirEditors)
{
    QSignalSpy graphs(&panel, &ContentBrowserPanel::openGraphRequested);
    QSignalSpy code(&panel, &ContentBrowserPanel::openCodeRequested);
    create("Visual Script…", "Logic");
    create("Animator Controller…", "Hero");
    // The graph has its own signal, while the controller is opened through the same one as code
    // files.
    ASSERT_EQ(graphs.count(), 1);
    EXPECT_EQ(read(graphs.at(0).at(0).toString()), content::visualScriptTemplate());
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(read(at("Content/Hero.oanim")), content::animatorControllerTemplate());

    create("Visual Script…", "Logic", "New Visual Script", "Could not create Logic.ograph (does it exist already?).");
}

// Another program swaps the current folder with a link to a folder outside while new
// assets are made in it: reserved or written by path after a check, one would now and
// then land outside.
TEST_F(NewAssetTest, NewAssetsNeverLandOutsideWhileTheirFolderIsSwappedForALink)
{
    const orvane::test::TempDir dir(orvane::test::TempDir::inMemoryBase());
    const std::filesystem::path sub = dir / "Game/Content/Sub";
    const std::filesystem::path outside = dir / "Outside";
    std::filesystem::create_directories(sub);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, dir / "Game/Content/Link");
    ContentBrowserPanel inMemory(app::toQString(dir / "Game"), nullptr);
    inMemory.navigate(app::toQString(sub));

    // From here until stop(), `sub` may be the real folder or the link at any moment.
    orvane::test::FolderSwap swap(sub, dir / "Game/Content/Link");
    int created = 0;
    for (int n = 0; n < 1000; ++n) {
        // A new name for each round keeps an attempt from failing merely because the file exists;
        // the three kinds differ in their extension.
        const QString name = QStringLiteral("Asset%1").arg(n);
        for (const QString& path :
             {inMemory.createLuaScript(name), inMemory.createVisualScript(name), inMemory.createMaterial(name)}) {
            // An empty path is a refused attempt, which is acceptable while the link is in place,
            // so it is left uncounted rather than failed.
            created += path.isEmpty() ? 0 : 1;
        }
    }
    // Stopped before the checks, so that nothing is moving while the folders are inspected.
    swap.stop();

    // Without at least one swap and one created asset, the empty outside folder below would prove
    // nothing.
    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(created, 0);
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "a new asset was written outside the project";
}

} // namespace
} // namespace orvane::editor
