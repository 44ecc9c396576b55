/*
 * Shows viewports on a real renderer and checks what they present, when they make swapchains and
 * how they stop. The fixture shares one validating context and a client whose scene has a single
 * colour, so a picture can be judged by a few pixel statistics. showAndRender() runs the event
 * loop until enough frames have been presented, and screenOf() then reads the window back to be
 * compared with captureFrame(). The last test stands apart from the fixture because it must spoil
 * the driver lookup before its context exists.
 */
#include <orvane/appcommon/VulkanViewport.h>

#include <regex>

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WidgetSnapshot.h>
#include <orvane/core/Logger.h>
#include <orvane/render/Renderer.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

#include "window/ViewportTestClient.h"

namespace orvane::app {
namespace {

// An upper limit only: the waits end as soon as their condition holds, and those on a viewport
// also end when it fails.
constexpr int kFrameWaitMs = 60000;

AppOptions validatedOptions()
{
    AppOptions options;
    options.validation = true;
    return options;
}

class VulkanViewportTest : public orvane::test::XvfbWindowTest {
protected:
    // Shows the viewport at `size` and waits for `frames` more presented frames.
    static bool showAndRender(VulkanViewport& viewport, QSize size, int frames)
    {
        // A new spy for each call, connected before show(), so it counts this call's frames from
        // the first one and none from an earlier showing.
        QSignalSpy rendered(&viewport, &VulkanViewport::frameRendered);
        viewport.resize(size);
        viewport.show();
        // A failed viewport presents nothing more, so failure ends the wait at once; the second
        // check then turns that early end into false.
        return QTest::qWaitFor([&] { return rendered.count() >= frames || viewport.hasFailed(); }, kFrameWaitMs) &&
               !viewport.hasFailed();
    }

    // What the X server shows of the viewport once the GPU has finished.
    QImage screenOf(VulkanViewport& viewport)
    {
        // The renderer must exist by now, so call this only after frames have been rendered. The
        // short wait that follows gives the X server time to show the last one.
        context_.renderer()->waitIdle();
        QTest::qWait(20);
        return orvane::test::grabWindow(viewport);
    }

    // Viewports are locals of the tests and so are destroyed before this context and the client
    // they refer to.
    AppContext context_{validatedOptions()};
    test::ViewportTestClient client_;
};

TEST_F(VulkanViewportTest, DrawsTheClientsSceneAtTheScreensPace)
{
    // Reports the context's own reason when there is no renderer; showAndRender() could only say
    // false.
    ASSERT_NE(context_.renderer(), nullptr) << context_.rendererError().toStdString();
    VulkanViewport viewport(context_, client_);
    ASSERT_TRUE(showAndRender(viewport, QSize(64, 48), 30));
    // At least and not exactly 30, since a tick need not end in a presented frame.
    EXPECT_GE(client_.steps.size(), 30u);
    for (const float step : client_.steps) {
        EXPECT_GE(step, 0.0f);
        // The first step and any long stall are held to a quarter of a second too, so a client
        // never has to advance by more at once.
        EXPECT_LE(step, 0.25f);
    }
    EXPECT_GT(viewport.frameIntervalMs(), 0.0);

    const QImage screen = screenOf(viewport);
    const QImage captured = viewport.captureFrame(QSize(64, 48));
    ASSERT_FALSE(captured.isNull());
    const QRect centre = orvane::test::centreSquare(captured.rect(), 8);
    EXPECT_TRUE(orvane::test::regionIsUniform(captured, captured.rect(), 2.0));
    const orvane::test::RegionStats colour = orvane::test::regionStats(captured, centre);
    // Only the order of the channels and a margin are checked, not exact values: the sky is set to
    // 0.6, 0.25, 0.1, and rendering may change the numbers but should keep red above green above
    // blue.
    EXPECT_GT(colour.red, colour.green + 20) << "the sky's orange";
    EXPECT_GT(colour.green, colour.blue);
    EXPECT_TRUE(orvane::test::imagesMatch(screen, captured, 2));
}

// Built while the context still makes its renderer on a worker: the window is made
// without waiting, and it draws once shown.
TEST_F(VulkanViewportTest, BuiltWhileTheRendererIsMadeItDrawsOnceShown)
{
    context_.prepareRenderer();
    VulkanViewport viewport(context_, client_);
    // Has to come straight after construction, before anything that could wait for the worker.
    EXPECT_TRUE(context_.rendererPending()) << "construction does not wait for the worker";
    ASSERT_TRUE(showAndRender(viewport, QSize(64, 48), 3));
    EXPECT_FALSE(context_.rendererPending());
    const QImage screen = screenOf(viewport);
    EXPECT_TRUE(orvane::test::imagesMatch(screen, viewport.captureFrame(QSize(64, 48)), 2));
}

TEST_F(VulkanViewportTest, HidingGivesTheSwapchainBackAndResizingDrawsAtTheNewSize)
{
    VulkanViewport viewport(context_, client_);
    ASSERT_TRUE(showAndRender(viewport, QSize(64, 48), 3));
    EXPECT_EQ(viewport.swapchainsCreated(), 1) << "frames reuse their swapchain";
    viewport.hide();
    // Read after hide() has returned, so any tick during the 100 ms of event loop below counts as
    // a failure.
    const std::size_t ticksWhenHidden = client_.steps.size();
    QTest::qWait(100);
    EXPECT_EQ(client_.steps.size(), ticksWhenHidden) << "a hidden viewport draws nothing";
    EXPECT_EQ(viewport.swapchainsCreated(), 1);

    ASSERT_TRUE(showAndRender(viewport, QSize(96, 40), 3));
    // The count runs over the viewport's whole life: one from the first showing and one from this.
    // showAndRender() resizes before it shows, so the new size needs no third.
    EXPECT_EQ(viewport.swapchainsCreated(), 2) << "hiding gave the swapchain back, showing made a new one";
    const QImage screen = screenOf(viewport);
    EXPECT_EQ(screen.size(), QSize(96, 40));
    EXPECT_TRUE(orvane::test::imagesMatch(screen, viewport.captureFrame(QSize(96, 40)), 2));
}

// Once a second, with debug logging on, the viewport says how many frames it presented.
TEST_F(VulkanViewportTest, LogsItsFrameRateOnceASecond)
{
    const LogLevel previous = Logger::instance().minLevel();
    // Raised before the viewport exists, so that its first statistics line is not filtered out.
    Logger::instance().setMinLevel(LogLevel::Debug);
    orvane::test::LogCapture log;
    // Picks out the statistics lines, so other debug messages of the viewport do not end the wait
    // below.
    const auto statistics = [&] {
        std::vector<std::string> lines;
        for (const std::string& text : log.texts(LogLevel::Debug, "Viewport")) {
            if (text.find("frames/s") != std::string::npos) {
                lines.push_back(text);
            }
        }
        return lines;
    };
    VulkanViewport viewport(context_, client_);
    QSignalSpy rendered(&viewport, &VulkanViewport::frameRendered);
    viewport.resize(32, 24);
    viewport.show();
    const bool logged = QTest::qWaitFor([&] { return !statistics().empty() || viewport.hasFailed(); }, kFrameWaitMs);
    // Read as soon as the wait ends; frames counted later would loosen the upper limit checked
    // below.
    const int renderedWhenLogged = rendered.count();
    // Put back before the first assertion that can leave the test, or a failure here would leave
    // debug logging on for the tests after it.
    Logger::instance().setMinLevel(previous);
    ASSERT_TRUE(logged && !viewport.hasFailed());

    const std::string line = statistics().front();
    // The groups are the rate, the number of skipped frames and the length of the period; the
    // match must cover the whole line.
    const std::regex format(
        R"(([0-9]+\.[0-9]) frames/s presented, ([0-9]+) skipped \(no swapchain image ready\) in ([0-9]+\.[0-9]) s)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, format)) << line;
    const double seconds = std::stod(parts[3].str());
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 10.0);
    // Rate times period gives the frame count back, roughly. For example, 60 frames in 1.04 s are
    // logged as 57.7 over 1.0 s, which gives 57.7 against an upper limit of 60 * 1.1 + 1 = 67.
    const double presented = std::stod(parts[1].str()) * seconds;
    EXPECT_GT(presented, 0.5);
    // Both figures are rounded to one decimal.
    EXPECT_LE(presented, renderedWhenLogged * 1.1 + 1.0) << "counts only what was presented";
}

TEST_F(VulkanViewportTest, AClientThatThrowsStopsTheViewportOnce)
{
    // The client records a step before it throws, so the third tick makes three steps but only two
    // presented frames.
    client_.throwOnTick = 3;
    orvane::test::LogCapture log;
    VulkanViewport viewport(context_, client_);
    QSignalSpy failed(&viewport, &VulkanViewport::renderFailed);
    QSignalSpy rendered(&viewport, &VulkanViewport::frameRendered);
    viewport.resize(64, 48);
    viewport.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewport.hasFailed(); }, kFrameWaitMs));
    // Gives a second signal or another tick the time to appear, so that the exact counts below
    // mean something.
    QTest::qWait(100);
    ASSERT_EQ(failed.count(), 1);
    // The signal's first argument is the viewport's prefix followed by the exception's what(); the
    // same text must be logged once.
    EXPECT_EQ(failed.front().front().toString(), "Frame update failed: the client broke");
    EXPECT_EQ(client_.steps.size(), 3u) << "no frame after the failure";
    EXPECT_EQ(rendered.count(), 2);
    EXPECT_EQ(log.texts(LogLevel::Error, "Viewport"),
              std::vector<std::string>{"Frame update failed: the client broke"});
    EXPECT_TRUE(viewport.captureFrame(QSize(16, 16)).isNull());
}

TEST_F(VulkanViewportTest, SnapshotsPaintTheViewportIntoItsContainer)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Scene"));
    // The container owns the viewport's window from here on.
    auto* viewportWindow = new VulkanViewport(context_, client_);
    VulkanViewport& viewport = *viewportWindow;
    QWidget* container = QWidget::createWindowContainer(viewportWindow);
    container->setFixedSize(64, 48);
    layout->addWidget(container);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage plain = snapshotWidget(&window);
    // Zero tolerance: until a container is registered, the snapshot has to equal Qt's own grab
    // pixel for pixel.
    EXPECT_TRUE(orvane::test::imagesMatch(plain, window.grab().toImage(), 0)) << "nothing tagged: Qt's own picture";

    // Links the container to its viewport; from here on snapshotWidget() has to put a rendered
    // frame where the container lies.
    registerViewportContainer(container, &viewport);
    const QImage snapshot = snapshotWidget(&window);
    const QImage frame = viewport.captureFrame(QSize(64, 48));
    ASSERT_FALSE(frame.isNull());
    // The container sits to the right of the label, so its corner is mapped into the window's
    // coordinates to cut out the matching part.
    const QRect area(container->mapTo(&window, QPoint(0, 0)), QSize(64, 48));
    EXPECT_TRUE(orvane::test::imagesMatch(snapshot.copy(area), frame, 2));
}

// A viewport opening where another window was (the hub that joined a session) shows
// the theme's background until its first frame is presented, not that window's last
// picture, however long that first frame takes.
TEST_F(VulkanViewportTest, UntilItsFirstFrameItShowsTheThemesBackground)
{
    const QRect place(0, 0, 96, 72);
    QWidget below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setAutoFillBackground(true);
    below.setPalette(QPalette(QColor(40, 220, 90)));
    below.setGeometry(place);
    below.show();
    // The green has to be on the screen first; otherwise the later check could pass merely because
    // there was no old picture to show through.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = orvane::test::grabWindow(*below.windowHandle());
            return orvane::test::regionHasColour(shown, shown.rect(), QColor(40, 220, 90));
        },
        kFrameWaitMs));

    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewportWindow = new VulkanViewport(context_, client_);
    VulkanViewport& viewport = *viewportWindow;
    layout->addWidget(QWidget::createWindowContainer(viewportWindow));
    // Exactly over the green window, so that any of its pixels left in the viewport's area would
    // be seen.
    window.setGeometry(place);
    QImage beforeFirstFrame;
    client_.onTick = [&] {
        // The client adds the step before it calls onTick, so a size of 1 means the first tick,
        // which runs before that tick's frame is drawn. Later ticks leave the picture alone.
        if (client_.steps.size() == 1) {
            beforeFirstFrame = orvane::test::grabWindow(viewport);
        }
    };
    QSignalSpy rendered(&viewport, &VulkanViewport::frameRendered);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 1 || viewport.hasFailed(); }, kFrameWaitMs));
    ASSERT_FALSE(viewport.hasFailed());
    // Still null if the first tick never took its picture, in which case the colour check would
    // say nothing.
    ASSERT_FALSE(beforeFirstFrame.isNull());
    EXPECT_TRUE(orvane::test::regionHasColour(beforeFirstFrame, beforeFirstFrame.rect(), theme::colour::kWindow));
}

// No Vulkan at all: the context fails once, the viewport is failed from the start and
// says nothing of its own, also when it was built while a worker was still trying.
TEST(VulkanViewportWithoutVulkan, IsFailedFromConstructionWithoutASignal)
{
    // There is no fixture here, and a QWindow needs an application object before it can be made.
    orvane::test::testApplication();
    const orvane::test::ScopedVariable drivers("VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json");
    // The Vulkan loader prefers this variable to the older one above, so a value from the
    // environment would bring the real drivers back.
    const orvane::test::ScopedVariable newerDrivers("VK_DRIVER_FILES", std::nullopt);
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "built while a worker makes the renderer" : "built after the attempt");
        // New for each pass and in place before the context, so the single renderer error is
        // caught whenever it is logged.
        orvane::test::LogCapture log;
        AppContext context(validatedOptions());
        if (prepared) {
            context.prepareRenderer();
        }
        test::ViewportTestClient client;
        VulkanViewport viewport(context, client);
        // True only with the worker started above; in the other pass no attempt is under way.
        EXPECT_EQ(context.rendererPending(), prepared) << "construction does not wait for the worker";
        QSignalSpy failed(&viewport, &VulkanViewport::renderFailed);
        // No event loop runs in between, so this call must give the final answer by itself, even
        // though the worker was pending two statements earlier.
        EXPECT_TRUE(viewport.hasFailed());
        EXPECT_EQ(context.renderer(), nullptr);
        EXPECT_TRUE(viewport.captureFrame(QSize(16, 16)).isNull());
        // Still one error after the context and the viewport have both been asked again: a failed
        // attempt is remembered, not repeated.
        EXPECT_EQ(log.count(LogLevel::Error, "Renderer"), 1u);
        EXPECT_EQ(log.count(LogLevel::Error, "Viewport"), 0u);
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(client.steps.empty());
    }
}

} // namespace
} // namespace orvane::app
