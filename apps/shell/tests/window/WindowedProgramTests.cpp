// The windowed programs end to end on this test's X display, as a user starts them:
// the editor on the showcase scene and the hub over three recent projects, each
// writing its UI snapshot and quitting, and sessions hosted and joined.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/core/Platform.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/Files.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "Application.h"
#include "ProgramRun.h"
#include "session/session/ServerTesting.h"
#include "session/session/SessionHostTesting.h"
#include "session/session/SessionTestIdentity.h"

namespace orvane::app {
namespace {

using orvane::test::contains;
using orvane::test::ProgramRun;
using orvane::test::qtPath;

// A child of this test on its X display, with a runtime folder of its own.
void onThisDisplay(ProgramRun& run)
{
    run.set("DISPLAY", QString::fromStdString(platform::environmentVariable("DISPLAY").value_or("")));
    run.set("QT_QPA_PLATFORM", "xcb");
    const std::filesystem::path runtime = run.home() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    run.set("XDG_RUNTIME_DIR", qtPath(runtime));
    run.set("ORVANE_NO_UPDATE_CHECK", "1");
}

void snapshotAndQuit(ProgramRun& run, const char* delayMs)
{
    run.set("ORVANE_UI_SNAPSHOT", qtPath(run.work() / "shot"));
    run.set("ORVANE_UI_SNAPSHOT_DELAY_MS", delayMs);
    run.set("ORVANE_UI_SNAPSHOT_QUIT", "1");
}

// Runs `host`, which starts an editor hosting on the port it is given and returns the
// editor's log once it hosts or says it cannot, on a port that nothing listened on a
// moment ago. "--host" takes no port 0, so the number is picked here; any program on
// the machine may take it first (an outgoing connection draws from the same range),
// and then the editor says so and the host runs again on another.
template <typename Host>
std::pair<quint16, std::string> hostOnAFreePort(Host&& host)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any)) {
            return {0, "no free port: " + probe.errorString().toStdString()};
        }
        const quint16 port = probe.serverPort();
        probe.close();
        std::string log = host(port);
        const std::string taken =
            "cannot listen on TCP port " + std::to_string(port) + ": The bound address is already in use";
        if (attempt == kAttempts || !contains(log, taken)) {
            return {port, std::move(log)};
        }
    }
}

// Where a fresh editor window on `project` shows its scene, in window coordinates: the
// largest native window embedded in it.
QRect viewportArea(const std::filesystem::path& project)
{
    const orvane::test::TempDir data;
    const orvane::test::ScopedVariable dataHome("XDG_DATA_HOME", data.path().string());
    const orvane::test::ScopedVariable configHome("XDG_CONFIG_HOME", (data.path() / "config").string());
    AppOptions options;
    options.validation = true;
    AppContext context(options);
    // The program's look sizes its bars, so the layout measured is the one it shows.
    const orvane::test::ScopedApplicationLook look;
    theme::apply(orvane::test::testApplication());
    Application application(context);
    if (!application.openEditor(qtPath(project))) {
        return {};
    }
    editor::EditorWindow& window = *application.editor();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return {};
    }
    QRect area;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible() && std::string_view(widget->metaObject()->className()) == "QWindowContainer") {
            const QRect placed(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            if (placed.width() * placed.height() > area.width() * area.height()) {
                area = placed;
            }
        }
    }
    return area;
}

// Where the hub window that `run`'s home gives shows its project cards, in window
// coordinates, in list order.
std::vector<QRect> cardAreas(const ProgramRun& run)
{
    const std::string home = run.home().string();
    const orvane::test::ScopedVariable homeVariable("HOME", home);
    const orvane::test::ScopedVariable configHome("XDG_CONFIG_HOME", home + "/.config");
    const orvane::test::ScopedVariable cacheHome("XDG_CACHE_HOME", home + "/.cache");
    const orvane::test::ScopedVariable stateHome("XDG_STATE_HOME", home + "/.local/state");
    const orvane::test::ScopedVariable dataHome("XDG_DATA_HOME", home + "/.local/share");
    const orvane::test::ScopedVariable noUpdateCheck("ORVANE_NO_UPDATE_CHECK", "1");
    AppContext context(AppOptions{});
    Application application(context);
    application.showHub();
    HubWindow* window = application.hub();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
        return {};
    }
    auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("projectList"));
    if (list == nullptr) {
        return {};
    }
    QTest::qWait(100); // the grid lays its items out after the first show
    std::vector<QRect> areas;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QRect item = list->visualRect(list->model()->index(row, 0));
        areas.emplace_back(list->viewport()->mapTo(window, item.topLeft()), item.size());
    }
    return areas;
}

// Pixels of two equally large regions of `image` whose colours differ clearly.
int differingPixels(const QImage& image, const QRect& first, const QRect& second)
{
    const QImage a = image.copy(first).convertToFormat(QImage::Format_RGB32);
    const QImage b = image.copy(second).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int distance =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            differing += distance > 40 ? 1 : 0;
        }
    }
    return differing;
}

class WindowedProgramTest : public orvane::test::XvfbWindowTest {};

TEST_F(WindowedProgramTest, TheEditorShowsTheShowcaseAsItsHeadlessRenderDoesAndQuitsWithoutAQuestion)
{
    ProgramRun run;
    onThisDisplay(run);
    ASSERT_EQ(run.editor({"--headless", "--create", "Show", "--template", "showcase"}).exitCode, 0);

    snapshotAndQuit(run, "4000");
    const auto opened = run.editor({"--editor", "Show"});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_TRUE(contains(opened.err, "UI snapshot written -> ")) << opened.err;
    EXPECT_FALSE(std::filesystem::exists(run.work() / "shot_1.png"));
    const QImage shot(qtPath(run.work() / "shot_0.png"));
    ASSERT_FALSE(shot.isNull());

    const QRect viewport = viewportArea(run.work() / "Show");
    ASSERT_FALSE(viewport.isEmpty());
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(viewport)) << shot.width() << "x" << shot.height();
    run.unset("ORVANE_UI_SNAPSHOT");
    const auto rendered =
        run.editor({"--headless", "--project", "Show", "--render", "headless.png", "--width",
                    QString::number(viewport.width()), "--height", QString::number(viewport.height())});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const QImage headless(qtPath(run.work() / "headless.png"));
    ASSERT_EQ(headless.size(), viewport.size());
    const orvane::test::RegionStats window = orvane::test::regionStats(shot, viewport);
    const orvane::test::RegionStats alone = orvane::test::regionStats(headless, headless.rect());
    EXPECT_NEAR(window.red, alone.red, 6.0);
    EXPECT_NEAR(window.green, alone.green, 6.0);
    EXPECT_NEAR(window.blue, alone.blue, 6.0);
}

// "--host" starts the session from the command line; a port that is taken is logged
// and the editor stays open (it still writes its picture and quits normally).
TEST_F(WindowedProgramTest, TheEditorHostsFromTheCommandLineAndKeepsItsWindowWhenItCannot)
{
    ProgramRun run;
    onThisDisplay(run);
    ASSERT_EQ(run.editor({"--headless", "--create", "Hosted"}).exitCode, 0);
    const auto host = [&](quint16 port) {
        snapshotAndQuit(run, "3000");
        const auto hosted = run.editor({"--editor", "Hosted", "--host", QString::number(port), "--password", "p"});
        EXPECT_EQ(hosted.exitCode, 0) << hosted.err;
        EXPECT_TRUE(std::filesystem::exists(run.work() / "shot_0.png"));
        std::filesystem::remove(run.work() / "shot_0.png");
        return hosted.err;
    };
    const auto [port, hosting] = hostOnAFreePort(host);
    EXPECT_TRUE(contains(hosting, "[Editor] hosting live session 'Hosted · Main' on port " + std::to_string(port)))
        << hosting;

    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any));
    const std::string refused = host(taken.serverPort());
    EXPECT_TRUE(contains(refused, "[Collab] cannot host: ")) << refused;
}

// Two editors with homes of their own: one hosts from the command line, the other
// joins with the address the host shows (its fingerprint pinned) and the password
// from the environment, into a copy of the project under its Sessions/ folder.
TEST_F(WindowedProgramTest, AnEditorJoinsTheSessionAnotherHosts)
{
    ProgramRun hostRun;
    onThisDisplay(hostRun);
    ASSERT_EQ(hostRun.editor({"--headless", "--create", "Shared"}).exitCode, 0);
    snapshotAndQuit(hostRun, "45000");
    QProcess host;
    host.setProcessEnvironment(hostRun.environment());
    host.setWorkingDirectory(qtPath(hostRun.work()));
    host.setProcessChannelMode(QProcess::MergedChannels);
    QString hostLog;
    // The host's own join pins the certificate the guest pins too; it comes in by a
    // way of its own, so the guest takes the session's port.
    const QRegularExpression shown(QStringLiteral("connecting to 127\\.0\\.0\\.1:[0-9]+#([0-9a-f]{64})"));
    const auto startHost = [&](quint16 port) {
        hostLog.clear();
        host.start(QString::fromUtf8(orvane::test::kEditorProgram),
                   {"--editor", "Shared", "--host", QString::number(port), "--password", "s3cret-pw"});
        while (!shown.match(hostLog).hasMatch() && !hostLog.contains("cannot host: ") && host.waitForReadyRead(60000)) {
            hostLog += QString::fromUtf8(host.readAll());
        }
        if (hostLog.contains("cannot host: ")) { // it keeps its window, with no session to join
            host.kill();
            host.waitForFinished();
        }
        return hostLog.toStdString();
    };
    const quint16 port = hostOnAFreePort(startHost).first;
    const QString fingerprint = shown.match(hostLog).captured(1);
    ASSERT_FALSE(fingerprint.isEmpty()) << hostLog.toStdString();
    const QString address = QStringLiteral("127.0.0.1:%1#%2").arg(port).arg(fingerprint);

    ProgramRun guestRun;
    onThisDisplay(guestRun);
    guestRun.set("ORVANE_SESSION_PASSWORD", "s3cret-pw");
    snapshotAndQuit(guestRun, "20000");
    const auto guest = guestRun.editor({"--join", address, "--user", "Visitor"});
    EXPECT_EQ(guest.exitCode, 0) << guest.err;
    EXPECT_TRUE(contains(guest.err, "] joined 'Shared · Main' as Visitor")) << guest.err;
    EXPECT_TRUE(std::filesystem::exists(guestRun.home() / ".local/share/Orvane/Orvane/Sessions/Shared/Shared.orvane"));
    EXPECT_FALSE(contains(guest.err + guest.out, "s3cret-pw")) << "the password reached the output";
    EXPECT_FALSE(contains(orvane::test::readFileBytes(guestRun.logFile()), "s3cret-pw"));

    ASSERT_TRUE(host.waitForFinished(120000));
    hostLog += QString::fromUtf8(host.readAll());
    EXPECT_EQ(host.exitCode(), 0) << hostLog.toStdString();
    EXPECT_TRUE(hostLog.contains("Visitor joined from")) << hostLog.toStdString();
    EXPECT_FALSE(hostLog.contains("s3cret-pw"));
}

// A guest started with "--join" and an address with the fingerprint, through its hub,
// joins a host that lets a joiner stay silent for 1 s only while the handshake waits
// on it: the guest's handshake does not wait on its window's thread, which its first
// seconds keep busy (the renderer starting, the editor opening on the joined scene).
// The host runs on a thread of its own, which this test leaves to it.
TEST_F(WindowedProgramTest, AGuestStartedToJoinJoinsAHostThatWaitsOnlyBriefly)
{
    collab::SessionHost host;
    ASSERT_TRUE(host.start(collab::test::sessionTestHostOptions(), SceneSerializer::toJson(Scene("Main"))).has_value());
    collab::SessionHostTesting::onServer(host, [](collab::CollabServer& server) {
        using std::chrono::milliseconds;
        collab::CollabServerTesting::setHandshakeLimits(server, {milliseconds(1000), milliseconds(4000)});
        collab::CollabServerTesting::setHelloDeadline(server, milliseconds(1000));
    });
    const QString address =
        QStringLiteral("127.0.0.1:%1#%2").arg(host.port()).arg(QString::fromLatin1(host.fingerprint()));

    ProgramRun guestRun;
    onThisDisplay(guestRun);
    QProcess guest;
    guest.setProcessEnvironment(guestRun.environment());
    guest.setWorkingDirectory(qtPath(guestRun.work()));
    guest.setProcessChannelMode(QProcess::MergedChannels);
    guest.start(QString::fromUtf8(orvane::test::kEditorProgram), {"--join", address, "--user", "Visitor"});
    QString guestLog;
    const auto ended = [&] {
        return guestLog.contains("] joined 'Jam' as Visitor") || guestLog.contains("could not join");
    };
    while (!ended() && guest.waitForReadyRead(60000)) {
        guestLog += QString::fromUtf8(guest.readAll());
    }
    EXPECT_TRUE(guestLog.contains("] joined 'Jam' as Visitor")) << guestLog.toStdString();
    EXPECT_EQ(host.clientCount(), 1);
    guest.terminate();
    ASSERT_TRUE(guest.waitForFinished(60000));
    guestLog += QString::fromUtf8(guest.readAll());
    EXPECT_FALSE(guestLog.contains("could not join")) << guestLog.toStdString();
}

TEST_F(WindowedProgramTest, TheHubShowsItsRecentProjects)
{
    ProgramRun run;
    onThisDisplay(run);
    ProjectRegistry recent(run.home() / ".config" / "Orvane" / "recent_projects.json");
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        ASSERT_EQ(run.editor({"--headless", "--create", name}).exitCode, 0);
        recent.touch(run.work() / name / (std::string(name) + ".orvane"), name);
    }
    ASSERT_TRUE(recent.save().has_value());

    snapshotAndQuit(run, "1000");
    const auto shown = run.run(orvane::test::kHubProgram, {});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_FALSE(contains(shown.err, "update check")) << shown.err;
    const QImage shot(qtPath(run.work() / "shot_0.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_FALSE(std::filesystem::exists(run.work() / "shot_1.png"));
    // Three cards, each drawn with its own project: no two card regions alike.
    const std::vector<QRect> cards = cardAreas(run);
    ASSERT_EQ(cards.size(), 3u);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        ASSERT_TRUE(shot.rect().contains(cards[i])) << shot.width() << "x" << shot.height();
        EXPECT_GT(orvane::test::regionStats(shot, cards[i]).spread, 20.0) << "card " << i << " is one flat colour";
        for (std::size_t j = i + 1; j < cards.size(); ++j) {
            EXPECT_GT(differingPixels(shot, cards[i], cards[j]), 50) << "cards " << i << " and " << j;
        }
    }
}

} // namespace
} // namespace orvane::app
