// The native-scripts topic over a fake cmake (the script builder tests'), offscreen,
// on a bare main window with the code and content panels: what starts a build (once
// per change), how failures and refusals are reported, new behaviours and the scripts
// folder; and, in a whole window, a failed build's one line in the Console. Real
// builds of a game library are in EditorWindowScriptBuildTests.cpp.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "ScriptBuilds.h"
#include "WindowActions.h"
#include "scripts/FakeCMake.h"

namespace orvane::editor {
namespace {

// Takes the folder the window hands to the desktop, so no file manager starts.
class ScriptsFolderCatcher : public QObject {
    Q_OBJECT
public:
    // Keeps each URL in the order it came, so that comparing the whole list also notices a second
    // hand-over.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by the slot's name, so this must stay a slot called
    // "open" in a class with Q_OBJECT; the .moc include at the end of the file belongs to that.
    void open(const QUrl& url) { urls.append(url); }
};

// Two ways into the same topic: start() wires ScriptBuilds to a bare window and its panels, open()
// makes a whole EditorWindow. Both write the project first. Whatever a test wants cmake_ to print
// or fail must be set before either call when there are sources, because the topic then builds as
// soon as it starts.
class EditorWindowScriptsTest : public orvane::test::WindowTest {
protected:
    // Names the folder only; writeProject() creates the project in it.
    std::filesystem::path root() const { return dir_.path() / "Demo"; }

    // The topic started over an empty project with these behaviour sources, as a
    // window starts it, with no game running.
    struct Topic {
        // The panels are made as children of the window, which is how the tests find them again
        // with findChild(). The empty optional from swapRunning stands for no running game, so a
        // finished build has nothing to replace.
        explicit Topic(const std::filesystem::path& root)
            : code(new CodeEditorPanel(app::toQString(root), &window)),
              content(new ContentBrowserPanel(app::toQString(root), &window)),
              scripts(new ScriptBuilds(
                  window, root, *code, *content,
                  {.swapRunning = [](auto) { return std::optional<std::size_t>(); }, .revealCode = [] {}}))
        {
            // Has to run before a test looks up "Build Scripts" and the other actions by their
            // text.
            scripts->registerActions(actions);
            // With sources in the folder this already starts a build: the status bar reads
            // "Building scripts…" as soon as the constructor returns.
            scripts->start();
        }
        // Must stay the first member: the members below are constructed after it from its address,
        // and are destroyed before it.
        QMainWindow window;
        CodeEditorPanel* code;
        ContentBrowserPanel* content;
        WindowActions actions{window};
        ScriptBuilds* scripts;
    };
    // The topic lives on the heap because it holds a QMainWindow, which can be neither copied nor
    // moved, and because its parts keep to that window's address.
    std::unique_ptr<Topic> start(std::initializer_list<const char*> sources = {})
    {
        writeProject(sources);
        return std::make_unique<Topic>(root());
    }
    // The same, in a whole window.
    std::unique_ptr<EditorWindow> open(std::initializer_list<const char*> sources = {})
    {
        auto project = writeProject(sources);
        return std::make_unique<EditorWindow>(app_, std::move(project));
    }
    // Creates the project and a Scripts folder, which exists even when no sources are given. The
    // sources hold just a comment line, since the fake cmake compiles nothing.
    Project writeProject(std::initializer_list<const char*> sources)
    {
        auto project = Project::create(root(), "Demo", ProjectTemplate::Empty);
        // An ASSERT would not compile here: it returns without a value, and this method returns a
        // Project.
        EXPECT_TRUE(project.has_value());
        std::filesystem::create_directories(root() / "Scripts");
        for (const char* source : sources) {
            test::writeFileBytes(root() / "Scripts" / source, "// a behaviour\n");
        }
        return std::move(*project);
    }
    static QAction* action(QWidget& window, const QString& text) { return orvane::test::findAction(window, text); }
    // Dereferences the search result directly, so the window must already hold a started topic.
    static app::ScriptBuilder& builder(QObject& window) { return *window.findChild<app::ScriptBuilder*>(); }
    static QString status(QMainWindow& window) { return window.statusBar()->currentMessage(); }
    // Waits for the build that is running or about to run (a watched change) to end.
    static bool waitForBuild(QObject& window)
    {
        // The spy sees only signals sent from here on. A build that ended before the call is
        // missed and the wait runs into its limit, so call this while the build is running or
        // still to come.
        QSignalSpy finished(&builder(window), &app::ScriptBuilder::buildFinished);
        // The signal alone is not enough; the builder must also be idle, so that the next request
        // in a test meets a builder that is free.
        return app::waitUntil([&] { return !finished.isEmpty() && !builder(window).busy(); });
    }

    // Declared first, so it stands before app_ is made and goes after it.
    app::FakeCMake cmake_;
    test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
};

// An empty Scripts folder must not reach cmake on opening, yet an explicit request must still get
// an answer, from either way in.
TEST_F(EditorWindowScriptsTest, BuildsComeFromTheActionAndTheCodeEditorButNotFromOpeningWithoutSources)
{
    auto topic = start();
    QMainWindow* window = &topic->window;
    // The fake records its calls, so an empty list shows that opening ran no configure and no
    // build step.
    EXPECT_TRUE(cmake_.calls().isEmpty());
    EXPECT_NE(status(*window), QStringLiteral("Building scripts…"));
    EXPECT_EQ(topic->scripts->library(), nullptr);

    const std::pair<const char*, std::function<void()>> requests[] = {
        {"Build Scripts", [&] { action(*window, QStringLiteral("Build Scripts"))->trigger(); }},
        {"code editor", [&] { emit window->findChild<CodeEditorPanel*>()->buildRequested(); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        // A new capture for each request, so the count of one error below belongs to this request
        // alone.
        test::LogCapture log;
        request();
        // Without sources the builder refuses at once; the refusal is reported as a failure.
        EXPECT_EQ(status(*window), QStringLiteral("Script build failed - see the Console"));
        const auto errors = log.texts(LogLevel::Error, "Script");
        ASSERT_EQ(errors.size(), 1U);
        EXPECT_EQ(errors[0], "build failed:\nNo scripts: add .cpp files to " + (root() / "Scripts").string() + ".");
    }
}

// The build output ends in an emoji, 1499 letters and two newlines. The newlines are dropped
// before the cut; counted in, they would leave room for only 1498 letters. The last 1500 UTF-16
// units are then the emoji's second half plus the 1499 letters. Half a character cannot be kept,
// so 1499 letters remain.
TEST_F(EditorWindowScriptsTest, AFailedBuildLogsTheLast1500CharactersWithoutSplittingACharacter)
{
    // The cut falls between the two halves of the emoji: only the text after it is kept.
    const std::string tail(1499, 'y');
    // The configure step prints 3000 characters, twice the limit, and none of them may show in the
    // logged error.
    cmake_.print("configure", std::string(3000, 'c') + "\n");
    cmake_.print("build", "error: broken\n\xF0\x9F\x98\x80" + tail + "\n\n");
    cmake_.fail("build");
    // Listens before start(), because the source makes the topic build during its construction.
    test::LogCapture log;
    auto topic = start({"Game.cpp"});
    QMainWindow* window = &topic->window;
    EXPECT_EQ(status(*window), QStringLiteral("Building scripts…"));
    ASSERT_TRUE(waitForBuild(*window));

    EXPECT_EQ(status(*window), QStringLiteral("Script build failed - see the Console"));
    // Comparing the whole list checks the text and also that the failure was logged once.
    EXPECT_EQ(log.texts(LogLevel::Error, "Script"), std::vector<std::string>{"build failed:\n" + tail});
    EXPECT_EQ(topic->scripts->library(), nullptr);
}

// Refused names come first, on a window that is idle, so that a file, a build or an opened editor
// can only come from the case at hand. The accepted name then goes the whole way to a finished
// build.
TEST_F(EditorWindowScriptsTest, NewBehaviourWritesTheSourceOpensItAndBuildsOnlyForAValidName)
{
    auto topic = start({"Taken.cpp"});
    QMainWindow* window = &topic->window;
    // Taken.cpp starts a build on opening. It has to end first, or the spies below would run
    // alongside it.
    ASSERT_TRUE(waitForBuild(*window));
    const QString scripts = app::toQString(root() / "Scripts");
    auto* browser = window->findChild<ContentBrowserPanel*>();
    auto* code = window->findChild<CodeEditorPanel*>();

    struct Case {
        const char* name;
        // A function, so that the answer is made just before its dialog opens and not for all the
        // cases at once.
        std::function<test::DialogAnswer()> answer;
        QString warning; // the box's text; empty when none comes
        // Picks the way in: the content browser's signal or the menu action. Both must lead to the
        // same checks.
        bool fromBrowser;
    };
    // Names are trimmed before they are judged: " Taken " runs into Taken.cpp, and three spaces
    // count as no name, which ends as quietly as a cancel. "3D" fails because a C++ identifier
    // cannot begin with a digit.
    const Case refused[] = {
        {"not an identifier", [] { return test::answerInputDialog(QStringLiteral("3D")); },
         QStringLiteral("'3D' is not a valid C++ class name."), false},
        {"existing file", [] { return test::answerInputDialog(QStringLiteral(" Taken ")); },
         scripts + QStringLiteral("/Taken.cpp already exists."), true},
        {"cancelled", [] { return test::cancelInputDialog(); }, QString(), false},
        {"empty", [] { return test::answerInputDialog(QStringLiteral("   ")); }, QString(), false},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        QSignalSpy started(&builder(*window), &app::ScriptBuilder::buildStarted);
        std::optional<test::DialogAnswer> box;
        auto name = c.answer();
        if (!c.warning.isEmpty()) {
            // Must be waiting before the request, because the modal boxes open and close inside
            // it.
            box.emplace(test::answerMessageBox(QMessageBox::Ok));
        }
        const QStringList before = QDir(scripts).entryList(QDir::Files);
        if (c.fromBrowser) {
            emit browser->newBehaviourRequested();
        } else {
            action(*window, QStringLiteral("New Behaviour…"))->trigger();
        }
        EXPECT_TRUE(name.answered());
        if (box) {
            EXPECT_TRUE(box->answered());
        }
        // The same listing before and after shows that a refusal wrote no file.
        EXPECT_EQ(QDir(scripts).entryList(QDir::Files), before);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(code->openFileCount(), 0);
    }

    test::LogCapture log;
    QSignalSpy started(&builder(*window), &app::ScriptBuilder::buildStarted);
    auto name = test::answerInputDialog(QStringLiteral("  Mover "));
    emit browser->newBehaviourRequested();
    EXPECT_TRUE(name.answered());
    const QString source = scripts + QStringLiteral("/Mover.cpp");
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(log.texts(LogLevel::Info, "Script").front(), "created " + source.toStdString());
    EXPECT_EQ(code->openFileCount(), 1);
    // The build has already started when the signal returns, without waiting for the folder's
    // change notice.
    EXPECT_EQ(started.size(), 1);
    ASSERT_TRUE(waitForBuild(*window));
    // The fake build writes no library: built, but nothing to load.
    EXPECT_EQ(status(*window), QStringLiteral("Scripts built but could not be loaded - see the Console"));
    const auto errors = log.texts(LogLevel::Error, "Script");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("does not exist"), std::string::npos) << errors[0];
    EXPECT_EQ(topic->scripts->library(), nullptr);
    // The new file's own change notice asks for the build that already ran.
    app::runEvents(700);
    EXPECT_EQ(started.size(), 1);
}

// The project opens without sources, so the one build here is the new behaviour's. The Console
// must show its failure once, although the builder, the log and the panel all have a part in it.
TEST_F(EditorWindowScriptsTest, AFailedBuildOfANewBehaviourReachesTheConsoleOnceAsOneError)
{
    cmake_.print("build", "Mover.cpp:3: error: broken\n");
    cmake_.fail("build");
    auto window = open();
    auto* console = window->findChild<QWidget*>(QStringLiteral("dock.console"));
    ASSERT_NE(console, nullptr);
    auto* clear = console->findChild<QToolButton*>(QStringLiteral("clear"));
    auto* counts = console->findChild<QLabel*>(QStringLiteral("counts"));
    auto* lines = console->findChild<QPlainTextEdit*>(QStringLiteral("log"));
    ASSERT_TRUE(clear != nullptr && counts != nullptr && lines != nullptr);
    // Drops what opening the window logged, so the counts below start from zero.
    clear->click();

    QSignalSpy started(&builder(*window), &app::ScriptBuilder::buildStarted);
    auto name = test::answerInputDialog(QStringLiteral("Mover"));
    action(*window, QStringLiteral("New Behaviour…"))->trigger();
    EXPECT_TRUE(name.answered());
    ASSERT_TRUE(waitForBuild(*window));
    // Gives the new file's own change notice time to arrive; a second build would raise both the
    // start count and the error count.
    app::runEvents(700);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(status(*window), QStringLiteral("Script build failed - see the Console"));
    EXPECT_EQ(counts->text(), QStringLiteral("0 warnings · 1 errors"));
    // Counts the compiler's text as well as the error lines, which also catches the same output
    // repeated inside one entry.
    EXPECT_EQ(lines->toPlainText().count(QStringLiteral("error: broken")), 1) << lines->toPlainText().toStdString();
}

TEST_F(EditorWindowScriptsTest, OpenScriptsFolderMakesTheFolderAndHandsItToTheDesktop)
{
    ScriptsFolderCatcher desktop;
    // The handler holds for the whole process and keeps a pointer to this local object, so it must
    // be unset before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    auto topic = start();
    QMainWindow* window = &topic->window;
    // Removes the folder the fixture made, to show that the actions stay enabled without it and
    // that opening it creates it again.
    std::filesystem::remove_all(root() / "Scripts");
    for (const char* text : {"New Behaviour…", "Build Scripts", "Open Scripts Folder"}) {
        EXPECT_TRUE(action(*window, QString::fromUtf8(text))->isEnabled()) << text;
    }

    action(*window, QStringLiteral("Open Scripts Folder"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(std::filesystem::is_directory(root() / "Scripts"));
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(app::toQString(root() / "Scripts"))});
}

} // namespace
} // namespace orvane::editor

#include "EditorWindowScriptsTests.moc"
