// Play mode end to end: the editor program playing a template project in a window on
// this test's X display, and a platformer whose built game library moves its player.

#include <cmath>
#include <string>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/Platform.h>
#include <orvane/player/PlayerWindow.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/WindowTest.h>

#include "Application.h"
#include "ProgramRun.h"

namespace orvane::app {
namespace {

using orvane::test::contains;
using orvane::test::ProgramRun;

// An upper limit for a single wait, in milliseconds; a wait returns as soon as its condition
// holds.
constexpr int kFrameWaitMs = 60000;

// A child of this test on its X display.
void showOnThisDisplay(ProgramRun& run)
{
    run.set("DISPLAY", QString::fromStdString(platform::environmentVariable("DISPLAY").value_or("")));
    run.set("QT_QPA_PLATFORM", "xcb");
}

// The mean of the per-channel differences of two images of one size, in levels.
double meanDifference(const QImage& a, const QImage& b)
{
    // RGB32 stores one QRgb per pixel, which the casts of the scan lines below rely on. Both
    // images must have the same size, as the loops take their bounds from the first.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* one = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* two = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            sum += std::abs(qRed(one[x]) - qRed(two[x])) + std::abs(qGreen(one[x]) - qGreen(two[x])) +
                   std::abs(qBlue(one[x]) - qBlue(two[x]));
        }
    }
    // Averages over three channels per pixel: images that differ by 6 in red alone give 2.
    // Starting with 3.0 keeps the product in floating point.
    return sum / (3.0 * first.width() * first.height());
}

class PlayModeTest : public orvane::test::XvfbWindowTest {};

TEST_F(PlayModeTest, TheShowcasePlaysInAWindowThatLooksLikeItsHeadlessRender)
{
    ProgramRun run;
    showOnThisDisplay(run);
    ASSERT_EQ(run.editor({"--headless", "--create", "Show", "--template", "showcase"}).exitCode, 0);

    // The picture is looked for as "shot_0.png", this base name with an index added. The quit
    // setting lets the windowed run end by itself, so the call below returns.
    run.set("ORVANE_UI_SNAPSHOT", orvane::test::qtPath(run.work() / "shot"));
    run.set("ORVANE_UI_SNAPSHOT_DELAY_MS", "4000");
    run.set("ORVANE_UI_SNAPSHOT_QUIT", "1");
    const auto played = run.editor({"--project", "Show", "--play"});
    ASSERT_EQ(played.exitCode, 0) << played.err;
    EXPECT_TRUE(contains(played.err, "running 'Show' (")) << played.err;
    const QImage shot(orvane::test::qtPath(run.work() / "shot_0.png"));
    ASSERT_EQ(shot.size(), QSize(1280, 720));

    // The child's environment persists between runs, so the snapshot request is withdrawn before
    // the headless render.
    run.unset("ORVANE_UI_SNAPSHOT");
    ASSERT_EQ(run.editor({"--headless", "--project", "Show", "--render", "headless.png"}).exitCode, 0);
    const QImage headless(orvane::test::qtPath(run.work() / "headless.png"));
    // Equal sizes are what meanDifference needs, so a mismatch stops the test here.
    ASSERT_EQ(headless.size(), shot.size());
    // The two renders need not be identical: an average of under 6 of 255 levels per channel
    // passes.
    EXPECT_LT(meanDifference(shot, headless), 6.0);
}

TEST_F(PlayModeTest, APlatformerPlaysWithItsGameLibraryAndItsPlayerRuns)
{
    ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Jump", "--template", "platformer"}).exitCode, 0);
    // The library has to be built before the player opens the project, or there would be none to
    // load.
    const auto built = run.editor({"--headless", "--project", "Jump", "--build-scripts"});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    // From here the application runs in this process, so its data folder is redirected before the
    // context is created.
    const orvane::test::ScopedVariable dataHome("XDG_DATA_HOME", (run.work() / "data").string());
    orvane::test::LogCapture log;
    AppOptions options;
    options.validation = true;
    AppContext context(options);
    Application application(context);
    ASSERT_TRUE(application.runPlayer(orvane::test::qtPath(run.work() / "Jump")));
    PlayerWindow& player = *application.player();
    VulkanViewport& viewport = player.viewport();
    viewport.resize(96, 54);
    bool loaded = false;
    // Both parts must occur in the same message, so a load with another number of behaviours does
    // not count.
    for (const std::string& text : log.texts(LogLevel::Info, "Script")) {
        loaded = loaded || (text.starts_with("loaded ") && contains(text, "(2 behaviours)"));
    }
    EXPECT_TRUE(loaded) << "the game library was not loaded";

    // The player hands out its scene as const; the test uses this reference only to look things
    // up.
    Scene& scene = const_cast<Scene&>(*player.viewportScene());
    Entity hero = nullEntity;
    for (const Entity entity : scene.registry().view<NameComponent>()) {
        if (scene.nameOf(entity) == "Player") {
            hero = entity;
        }
    }
    ASSERT_NE(hero, nullEntity);
    // A copy taken before any key is pressed, as the component itself changes while the game runs.
    const float startX = scene.registry().get<TransformComponent>(hero).position.x;

    // D held once the window draws: the Player behaviour walks right.
    QSignalSpy rendered(&viewport, &VulkanViewport::frameRendered);
    // A failed viewport ends the wait early instead of using up the full minute; the check after
    // the second wait tells failure from success.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 2 || viewport.hasFailed(); }, kFrameWaitMs));
    // Restarts the count, so the 12 frames awaited next are all reported after this point.
    rendered.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    // Delivered straight to the viewport and handled before the call returns, so the window needs
    // no keyboard focus.
    QCoreApplication::sendEvent(&viewport, &press);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 12 || viewport.hasFailed(); }, kFrameWaitMs));
    ASSERT_FALSE(viewport.hasFailed());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    QCoreApplication::sendEvent(&viewport, &release);
    EXPECT_GT(player.simulation().scriptInstances(), 0u);
    // The margin of half a unit keeps a tiny drift from passing as a walk to the right.
    EXPECT_GT(scene.registry().get<TransformComponent>(hero).position.x, startX + 0.5f);
}

} // namespace
} // namespace orvane::app
