// The Application object in this process: play mode's refusals (their message boxes
// answered here), the player's closing ending the event loop, and UI snapshots.

#include "Application.h"
#include "UiSnapshot.h"

#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/FileSystem.h>
#include <orvane/player/PlayerWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using orvane::test::ScopedVariable;

// A bound on an event loop that should end by itself: a hang fails instead.
constexpr int kLoopLimitMs = 60000;
// Must differ from 0, which the tests expect from a loop that ends normally: exec() returns the
// code given to exit(), so a timeout shows up as 99.
constexpr int kLoopTimedOut = 99;
// In logical pixels; a snapshot of the player has this size times the device pixel ratio.
constexpr QSize kSmallPlayer(64, 36);

AppOptions validatedOptions()
{
    AppOptions options;
    options.validation = true;
    return options;
}

// The limit goes with the loop: a timer left behind would call exit() during a later
// test's wait, outside exec(), and every dialog after it would return at once.
int runEventLoop()
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kLoopTimedOut); });
    limit.start(kLoopLimitMs);
    return QApplication::exec();
}

// Gives each test a fresh empty project in a temporary folder and a private data home. Tests start
// the player through play(), or call runPlayer() themselves when they expect a refusal.
class ApplicationTest : public orvane::test::XvfbWindowTest {
protected:
    ApplicationTest()
    {
        Result<Project> created = Project::create(folder_.path() / "Small", "Small", ProjectTemplate::Empty);
        EXPECT_TRUE(created.has_value());
        // A failed creation is recorded above but does not leave the constructor, so the result is
        // checked again before it is dereferenced. On failure descriptor_ stays empty.
        if (created) {
            descriptor_ = created->descriptorPath();
        }
    }

    // The player of the project, shown small (a frame of a big window is slow here).
    bool play(Application& application)
    {
        // After a refusal player() is null, as the tests below check, so the viewport may be
        // touched only on success.
        if (!application.runPlayer(QString::fromStdString(descriptor_.string()))) {
            return false;
        }
        application.player()->viewport().resize(kSmallPlayer);
        return true;
    }

    orvane::test::TempDir folder_;
    // Must be declared before dataHomeVariable_, whose initialiser reads this path. Members are
    // destroyed in reverse, so the variable's guard also goes before the folder does.
    orvane::test::TempDir dataHome_;
    ScopedVariable dataHomeVariable_{"XDG_DATA_HOME", dataHome_.path().string()};
    std::filesystem::path descriptor_;
};

TEST_F(ApplicationTest, PlayRefusesWhatCannotRunWithAnOrvanePlayerBox)
{
    Result<Project> broken = Project::create(folder_.path() / "Broken", "Broken", ProjectTemplate::Empty);
    ASSERT_TRUE(broken.has_value());
    // Only the scene is spoiled. The descriptor stays valid, so this case gets past the descriptor
    // and fails at the scene, unlike the missing one.
    ASSERT_TRUE(fs::writeTextFileAtomic(broken->defaultScenePath(), "not a scene").has_value());
    struct Case {
        const char* name;
        std::filesystem::path descriptor;
    };
    for (const Case& c : {Case{"missing descriptor", folder_.path() / "Nowhere/Nowhere.orvane"},
                          Case{"unreadable scene", broken->descriptorPath()}}) {
        SCOPED_TRACE(c.name);
        // A new context and application for each case keep one refusal from influencing the next.
        AppContext context(validatedOptions());
        Application application(context);
        orvane::test::SeenBox seen;
        // The answer has to be arranged before the call, because the box appears while runPlayer()
        // is still running.
        auto answer = orvane::test::answerMessageBox(QMessageBox::Ok, seen);
        EXPECT_FALSE(application.runPlayer(QString::fromStdString(c.descriptor.string())));
        // Without this check a refusal that returned false silently, with no box, would go
        // unnoticed here.
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(seen.title, "Orvane Player");
        EXPECT_FALSE(seen.text.isEmpty());
        EXPECT_EQ(application.player(), nullptr);
    }
}

// Without a usable Vulkan driver the player says why instead of opening an empty window.
TEST_F(ApplicationTest, PlayWithoutARendererShowsTheRenderersError)
{
    // No file is written at this path. The variable is set before the context is made, so it is in
    // place whenever the context looks for a driver.
    const ScopedVariable noDriver("VK_ICD_FILENAMES", (folder_.path() / "missing_icd.json").string());
    AppContext context(AppOptions{});
    Application application(context);
    orvane::test::SeenBox seen;
    auto answer = orvane::test::answerMessageBox(QMessageBox::Ok, seen);
    EXPECT_FALSE(application.runPlayer(QString::fromStdString(descriptor_.string())));
    EXPECT_TRUE(answer.answered());
    // Checked first because two empty strings would also satisfy the comparison below.
    EXPECT_FALSE(context.rendererError().isEmpty());
    EXPECT_EQ(seen.text, context.rendererError());
    EXPECT_EQ(application.player(), nullptr);
}

TEST_F(ApplicationTest, ClosingThePlayerEndsTheEventLoop)
{
    AppContext context(validatedOptions());
    Application application(context);
    ASSERT_TRUE(play(application));
    PlayerWindow& player = *application.player();
    EXPECT_TRUE(player.viewport().isVisible());
    // The close waits for a rendered frame, so the test also shows that the player draws; if no
    // frame came, the loop would end with the timeout code. The single-shot connection drops
    // itself after the first frame, so later frames cannot close the window again.
    QObject::connect(
        &player.viewport(), &VulkanViewport::frameRendered, &player.viewport(),
        [&player] { player.viewport().close(); }, Qt::SingleShotConnection);
    EXPECT_EQ(runEventLoop(), 0);
}

TEST(UiSnapshotRequest, ReadsPrefixDelayAndQuitFromTheEnvironment)
{
    {
        const ScopedVariable prefix("ORVANE_UI_SNAPSHOT", std::nullopt);
        EXPECT_FALSE(uiSnapshotRequest().has_value());
    }
    {
        const ScopedVariable prefix("ORVANE_UI_SNAPSHOT", "");
        EXPECT_FALSE(uiSnapshotRequest().has_value());
    }
    struct Case {
        std::optional<std::string> delay;
        int delayMs;
    };
    // Stays set for both loops below, so only the delay and then the quit variable change.
    const ScopedVariable prefix("ORVANE_UI_SNAPSHOT", "/tmp/shot");
    // An unset, zero, negative or non-numeric delay falls back to 3000, and so does 99999999999,
    // which is beyond a 32-bit int. Only 250 is taken as given.
    for (const Case& c : {Case{std::nullopt, 3000}, Case{"0", 3000}, Case{"-5", 3000}, Case{"soon", 3000},
                          Case{"99999999999", 3000}, Case{"250", 250}}) {
        SCOPED_TRACE(c.delay.value_or("unset"));
        const ScopedVariable delay("ORVANE_UI_SNAPSHOT_DELAY_MS", c.delay);
        const auto request = uiSnapshotRequest();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->prefix, "/tmp/shot");
        EXPECT_EQ(request->delayMs, c.delayMs);
    }
    for (const auto& quit : {std::optional<std::string>{}, std::optional<std::string>{"1"}}) {
        const ScopedVariable variable("ORVANE_UI_SNAPSHOT_QUIT", quit);
        EXPECT_EQ(uiSnapshotRequest()->quit, quit.has_value());
    }
}

// Main windows in Qt's order, then viewport windows such as the player; dialogs are
// left out, and with ORVANE_UI_SNAPSHOT_QUIT the process quits afterwards.
TEST_F(ApplicationTest, SnapshotsTakeMainWindowsThenViewportWindowsAndQuit)
{
    const QString prefix = QString::fromStdString((folder_.path() / "shot").string());
    // All three variables are set before the application exists, so they are in place whenever the
    // request is read.
    const ScopedVariable snapshot("ORVANE_UI_SNAPSHOT", prefix.toStdString());
    const ScopedVariable delay("ORVANE_UI_SNAPSHOT_DELAY_MS", "250");
    const ScopedVariable quit("ORVANE_UI_SNAPSHOT_QUIT", "1");
    orvane::test::LogCapture log;
    AppContext context(validatedOptions());
    Application application(context);

    QWidget main;
    // The size differs from the player's 64 by 36, so the image sizes below prove which window
    // went into which file.
    main.resize(80, 60);
    main.show();
    // A dialog without a parent is a top-level window too, so the walk meets it and has to skip
    // it.
    QDialog dialog;
    dialog.show();
    ASSERT_TRUE(play(application));
    // Nothing in this test closes a window, so 0 means that the quit after the snapshots ended the
    // loop.
    EXPECT_EQ(runEventLoop(), 0);

    const std::vector<std::string> expected{"UI snapshot written -> " + prefix.toStdString() + "_0.png",
                                            "UI snapshot written -> " + prefix.toStdString() + "_1.png"};
    EXPECT_EQ(log.texts(LogLevel::Info, "App"), expected);
    // Images are in device pixels: at a ratio of 2 this window gives 160 by 120 and the player 128
    // by 72.
    EXPECT_EQ(QImage(prefix + "_0.png").size(), QSize(80, 60) * main.devicePixelRatio());
    const QSize playerPixels = kSmallPlayer * application.player()->viewport().devicePixelRatio();
    EXPECT_EQ(QImage(prefix + "_1.png").size(), playerPixels);
    // A third image would mean that the dialog was taken as well.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "shot_2.png"));
}

TEST_F(ApplicationTest, ASnapshotThatCannotBeWrittenIsLoggedAndTheWalkGoesOn)
{
    orvane::test::LogCapture log;
    QWidget first;
    first.resize(40, 30);
    first.show();
    QWidget second;
    second.resize(40, 30);
    second.show();
    // The folder occupies the first image's name, so that write fails while shot_1.png stays free.
    std::filesystem::create_directories(folder_.path() / "shot_0.png"); // a folder where the file should go
    const QString prefix = QString::fromStdString((folder_.path() / "shot").string());
    // The result is 2 although one image failed, so it does not count files written. The failed
    // window also keeps its number, which is why the second one is still written as _1.
    EXPECT_EQ(takeUiSnapshots(prefix), 2);
    const std::vector<std::string> expected{"UI snapshot FAILED -> " + prefix.toStdString() + "_0.png",
                                            "UI snapshot written -> " + prefix.toStdString() + "_1.png"};
    EXPECT_EQ(log.texts(LogLevel::Info, "App"), expected);
}

} // namespace
} // namespace orvane::app
