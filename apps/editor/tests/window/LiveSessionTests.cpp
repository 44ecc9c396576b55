// The live-session topic on its own, over a bare main window, editing model, viewport
// client and session panel: what it asks of the window (stop play before a session,
// say when one began, the join question) and what it shows (commands, chip), while
// hosting alone on 127.0.0.1 and after leaving, when the port is taken or there is no
// host identity, when a joined client is handed over while hosting, the host's own
// join amid other connections from its address or after it failed, and while the
// window's thread is held busy, and a guest whose last change the host never took.
// Ending sessions on large scenes: LiveSessionLargeSceneTests.cpp.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/collab/HostSessionDialog.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/core/Uuid.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "LiveSession.h"
#include "SessionWindows.h"
#include "TopicWindow.h"

namespace orvane::editor {
namespace {

// A session on a free port of 127.0.0.1, hosted by "Host".
SessionHostOptions loopbackHost()
{
    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    options.displayName = QStringLiteral("Host");
    return options;
}

// Hosts alone on a free port of 127.0.0.1 and waits until the own join was admitted.
void hostOnLoopback(LiveSession& session)
{
    auto started = session.startHosting(loopbackHost());
    ASSERT_TRUE(started.has_value()) << started.error().message;
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.active(); }, kSessionWaitMs));
}

// Another project's window hosting alone on 127.0.0.1, for a client to join.
struct OtherHost {
    explicit OtherHost(const std::filesystem::path& folder)
        : window(folder, ProjectTemplate::Empty),
          panel(new collab::CollabPanel(&window.window)),
          session(std::make_unique<LiveSession>(window.where(), *panel,
                                                LiveSession::Hooks{.editScene = [this] { return window.edit.get(); },
                                                                   .beforeSession = [] {},
                                                                   .began = [] {},
                                                                   .remoteChange = [] {},
                                                                   .join = [] {}}))
    {
        hostOnLoopback(*session);
    }

    TopicWindow window;
    collab::CollabPanel* panel;
    // Deleted before the panel, as the fixture's session is.
    std::unique_ptr<LiveSession> session;
};

// A joiner on a thread of its own, as another program would be: its outcome is known
// without this thread serving a single event.
class ThreadedJoiner {
public:
    explicit ThreadedJoiner(const collab::Address& address)
        : thread_(QThread::create([this, address] {
              collab::CollabClient client;
              QObject::connect(&client, &collab::CollabClient::joined, [this] { report(QStringLiteral("joined")); });
              QObject::connect(&client, &collab::CollabClient::joinFailed,
                               [this](const QString& reason) { report(reason); });
              client.connectTo(address, QStringLiteral("Visitor"), {});
              QEventLoop loop;
              loop.exec(); // until the thread is told to quit
          }))
    {
        thread_->start();
    }
    ~ThreadedJoiner()
    {
        thread_->quit();
        thread_->wait();
    }
    ThreadedJoiner(const ThreadedJoiner&) = delete;
    ThreadedJoiner& operator=(const ThreadedJoiner&) = delete;

    // "joined" or the reason the join failed; nothing when neither came within `bound`.
    std::optional<QString> outcome(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        reported_.wait_for(lock, bound, [this] { return outcome_.has_value(); });
        return outcome_;
    }

private:
    void report(const QString& outcome)
    {
        const std::lock_guard lock(mutex_);
        if (!outcome_) {
            outcome_ = outcome;
        }
        reported_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable reported_;
    std::optional<QString> outcome_;
    std::unique_ptr<QThread> thread_;
};

class LiveSessionObjectTest : public orvane::test::WindowTest {
protected:
    LiveSessionObjectTest()
    {
        session_ = new LiveSession(top_.where(), *panel_,
                                   {.editScene = [this] { return top_.edit.get(); },
                                    .beforeSession = [this] { calls_.push_back("before"); },
                                    .began = [this] { calls_.push_back("began"); },
                                    .remoteChange = [this] { calls_.push_back("remote change"); },
                                    .join = [this] { calls_.push_back("join"); }});
        session_->registerActions(top_.actions);
        QObject::connect(session_, &LiveSession::stateChanged, [this] { chips_.push_back(session_->chipText()); });
    }
    // Before the panel it shows itself in, which the window would delete first.
    ~LiveSessionObjectTest() override { delete session_; }

    bool enabled(const char* id) const { return top_.window.findChild<QAction*>(QString::fromLatin1(id))->isEnabled(); }

    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    TopicWindow top_{dir_.path() / "Demo", ProjectTemplate::Empty};
    QMainWindow& window_ = top_.window;
    collab::CollabPanel* panel_ = new collab::CollabPanel(&top_.window);
    LiveSession* session_ = nullptr;
    std::vector<std::string> calls_;
    std::vector<QString> chips_;
};

TEST_F(LiveSessionObjectTest, HostingAloneStopsPlayFirstAndLeavingTakesEverythingBack)
{
    EXPECT_TRUE(enabled("session.host"));
    EXPECT_TRUE(enabled("session.join"));
    EXPECT_FALSE(enabled("session.leave"));

    // No name given: the host is listed as the host, not as a guest.
    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    ASSERT_TRUE(session_->startHosting(options).has_value());
    // Hosting starts before its own join is admitted: play stops at once and again as
    // the session begins, and the window hears of the session only then.
    EXPECT_EQ(calls_, std::vector<std::string>{"before"});
    EXPECT_FALSE(session_->active());
    EXPECT_FALSE(enabled("session.host"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->active(); }, kSessionWaitMs));
    EXPECT_EQ(calls_, (std::vector<std::string>{"before", "before", "began"}));
    EXPECT_EQ(session_->chipText(), "● HOSTING · 1 person(s)");
    EXPECT_EQ(chips_.back(), session_->chipText());
    EXPECT_EQ(window_.statusBar()->currentMessage(), "Hosting a live session.");
    auto* participants = panel_->findChild<QListWidget*>(QStringLiteral("collabParticipants"));
    ASSERT_EQ(participants->count(), 1);
    EXPECT_EQ(participants->item(0)->text(), "Host (you)");
    EXPECT_TRUE(enabled("session.leave"));
    EXPECT_FALSE(enabled("session.join"));

    // The panel asks through the commands: alone, leaving asks nothing.
    emit panel_->leaveRequested();
    EXPECT_FALSE(session_->active());
    EXPECT_EQ(session_->server(), nullptr);
    EXPECT_EQ(session_->client(), nullptr);
    EXPECT_EQ(chips_.back(), QString());
    EXPECT_EQ(window_.statusBar()->currentMessage(), "You left the session.");
    EXPECT_TRUE(enabled("session.host"));
    EXPECT_FALSE(enabled("session.leave"));

    emit panel_->joinRequested();
    EXPECT_EQ(calls_.back(), "join");
}

TEST_F(LiveSessionObjectTest, APortHeldByAnotherListenerIsNamedAndLeavesNothingBehind)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();

    // The session panel asks for the Host dialog.
    orvane::test::DialogAnswer dialog("the Host dialog", orvane::test::DialogAnswer::Source::Modal,
                                      [port](QWidget& widget) -> std::string {
                                          auto* host = qobject_cast<collab::HostSessionDialog*>(&widget);
                                          if (host == nullptr) {
                                              return "'" + widget.windowTitle().toStdString() + "' appeared instead";
                                          }
                                          host->findChild<QSpinBox*>()->setValue(port);
                                          static_cast<QDialog*>(host)->accept();
                                          return {};
                                      });
    auto refused = orvane::test::DialogAnswer(
        "the refusal", orvane::test::DialogAnswer::Source::Modal, [port](QWidget& widget) -> std::string {
            auto* box = qobject_cast<QMessageBox*>(&widget);
            if (box == nullptr || box->windowTitle() != "Cannot Host Session") {
                return "'" + widget.windowTitle().toStdString() + "' appeared instead";
            }
            if (!box->text().contains(QStringLiteral("using port %1?").arg(port))) {
                return "it reads '" + box->text().toStdString() + "'";
            }
            box->button(QMessageBox::Ok)->click();
            return {};
        });
    emit panel_->hostRequested();
    EXPECT_TRUE(dialog.answered());
    EXPECT_TRUE(refused.answered());
    EXPECT_EQ(session_->server(), nullptr);
    EXPECT_EQ(session_->client(), nullptr);
    EXPECT_FALSE(session_->active());
    EXPECT_EQ(session_->chipText(), QString());
    EXPECT_TRUE(enabled("session.host"));

    // Without a host identity there is nothing to host with either.
    std::ofstream(dir_.path() / "blocked") << "a file where the data folder should be";
    orvane::test::ScopedVariable blocked("XDG_DATA_HOME", (dir_.path() / "blocked").string());
    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    EXPECT_FALSE(session_->startHosting(options).has_value());
    EXPECT_EQ(session_->server(), nullptr);
    EXPECT_EQ(session_->client(), nullptr);
}

TEST_F(LiveSessionObjectTest, AttachingWhileHostingEndsTheHostedSessionSilently)
{
    hostOnLoopback(*session_);
    const OtherHost other(dir_.path() / "Other");
    JoinedClient joined = joinSession(*other.session->server(), QStringLiteral("First"));

    QStringList messages;
    QObject::connect(window_.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) {
        if (!text.isEmpty()) {
            messages << text;
        }
    });
    session_->attach(std::move(joined.client), joined.scene, joined.sequence);
    EXPECT_EQ(session_->server(), nullptr);
    EXPECT_TRUE(session_->active());
    EXPECT_EQ(messages, QStringList{"Joined the live session."});
    EXPECT_TRUE(QTest::qWaitFor([&] { return session_->chipText() == "● LIVE · 2 person(s)"; }, kSessionWaitMs))
        << session_->chipText().toStdString();
}

// The welcome's scene replaces a guest's own: what the window holds then is the
// host's scene as the host has it, unmodified, with no steps to undo into the scene
// that was replaced, until the guest edits it.
TEST_F(LiveSessionObjectTest, AJoinedSceneIsUnmodifiedUntilEdited)
{
    const OtherHost other(dir_.path() / "Other");
    JoinedClient joined = joinSession(*other.session->server(), QStringLiteral("Guest"));

    const Uuid before = top_.edit->uuidOf(top_.context.createEntity(QStringLiteral("Before joining"), {}, false));
    ASSERT_TRUE(top_.context.isDirty());
    session_->attach(std::move(joined.client), joined.scene, joined.sequence);
    ASSERT_TRUE(session_->active());
    EXPECT_FALSE(top_.context.isDirty());
    EXPECT_FALSE(top_.context.undoStack().canUndo());
    EXPECT_TRUE(isNull(top_.edit->findByUuid(before))) << "the host's scene replaced the guest's";

    top_.context.createEntity(QStringLiteral("Guest's own"), {}, false);
    EXPECT_TRUE(top_.context.isDirty());
}

TEST_F(LiveSessionObjectTest, ConnectionsFromTheHostsOwnAddressLeaveItsOwnJoinAlone)
{
    const orvane::test::NoDialog noFailureBox;
    ASSERT_TRUE(session_->startHosting(loopbackHost()).has_value());
    // While the own join is under way, six connections from 127.0.0.1 send a byte each.
    std::vector<std::unique_ptr<QTcpSocket>> others;
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, session_->server()->port());
        ASSERT_TRUE(socket->waitForConnected(5'000));
        socket->write("\x16", 1);
        ASSERT_TRUE(socket->waitForBytesWritten(5'000));
        others.push_back(std::move(socket));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->active(); }, kSessionWaitMs));
    ASSERT_NE(session_->server(), nullptr);
    EXPECT_EQ(session_->server()->clientCount(), 1);

    // The port still answers.
    JoinedClient guest = joinSession(*session_->server(), QStringLiteral("Guest"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return session_->chipText() == "● HOSTING · 2 person(s)"; }, kSessionWaitMs))
        << session_->chipText().toStdString();
}

// A window thread busy for seconds (a long draw, a frame it waits for) serves no
// socket: a joiner is admitted all the same while it is held, for up to 20 s, past
// the 15 s a joiner waits for a silent host. The window hears of it afterwards.
TEST_F(LiveSessionObjectTest, AJoinerIsAdmittedWhileTheHostsWindowIsBusy)
{
    hostOnLoopback(*session_);
    ThreadedJoiner joiner({QStringLiteral("127.0.0.1"), session_->server()->port(), session_->server()->fingerprint()});
    EXPECT_EQ(joiner.outcome(std::chrono::seconds(20)).value_or("nothing").toStdString(), "joined");
    EXPECT_TRUE(QTest::qWaitFor([&] { return session_->chipText() == "● HOSTING · 2 person(s)"; }, kSessionWaitMs))
        << session_->chipText().toStdString();
}

TEST_F(LiveSessionObjectTest, AnOwnJoinThatFailsIsTriedAgain)
{
    orvane::test::LogCapture log;
    const orvane::test::NoDialog noFailureBox;
    ASSERT_TRUE(session_->startHosting(loopbackHost()).has_value());
    // Someone else takes the way in meant for the own join, which then fails.
    ASSERT_TRUE(session_->server()->openOwnJoin().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->active(); }, kSessionWaitMs));
    EXPECT_EQ(session_->server()->clientCount(), 1);
    const auto warnings = log.texts(LogLevel::Warn, "Editor");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings.front().starts_with("the host's own join failed (")) << warnings.front();
}

// The host ends the session before a guest's last rename went out. A guest's window
// that hears of it says that its last changes were not confirmed, in the status bar
// and the panel; one whose user leaves at that moment, before it heard, says so in a
// box.
TEST_F(LiveSessionObjectTest, AGuestWhoseLastChangeTheHostNeverTookIsToldSo)
{
    addEntities(*top_.edit, 3);
    const auto joinAndRename = [this](const QString& name) {
        std::unique_ptr<collab::SessionHost> host = hostWithoutWindow(*top_.edit, dir_.path());
        if (host != nullptr) {
            JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
            session_->attach(std::move(joined.client), joined.scene, joined.sequence);
            EXPECT_TRUE(session_->active());
            top_.context.renameEntity(Uuid(std::uint64_t(2)), name);
        }
        return host;
    };

    std::unique_ptr<collab::SessionHost> host = joinAndRename(QStringLiteral("Too late"));
    ASSERT_NE(host, nullptr);
    host.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session_->active(); }, kSessionWaitMs));
    const QString told = window_.statusBar()->currentMessage();
    EXPECT_TRUE(told.startsWith("The host closed the session.")) << told.toStdString();
    EXPECT_TRUE(told.contains("Your last changes were not confirmed by the host")) << told.toStdString();
    EXPECT_EQ(panel_->findChild<QLabel*>(QStringLiteral("collabNote"))->text(), told.toHtmlEscaped());

    host = joinAndRename(QStringLiteral("Too late again"));
    ASSERT_NE(host, nullptr);
    host.reset();
    auto warned = orvane::test::answerMessageBox("Leave Session", QMessageBox::Ok);
    session_->leave(QStringLiteral("You left the session."));
    EXPECT_TRUE(warned.answered());
    EXPECT_FALSE(session_->active());
}

// A guest's window that goes without closing (its process quitting) right after an
// edit still leaves the edit with the host.
TEST_F(LiveSessionObjectTest, AGuestWindowThatGoesRightAfterAnEditLeavesItWithTheHost)
{
    addEntities(*top_.edit, 3);
    const std::unique_ptr<collab::SessionHost> host = hostWithoutWindow(*top_.edit, dir_.path());
    ASSERT_NE(host, nullptr);
    JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
    session_->attach(std::move(joined.client), joined.scene, joined.sequence);
    ASSERT_TRUE(session_->active());

    top_.edit->rename(top_.edit->findByUuid(Uuid(std::uint64_t(3))), "Kept");
    delete session_;
    session_ = nullptr;
    const auto scene = host->scene(0);
    ASSERT_TRUE(scene.has_value()) << "the host took no change";
    EXPECT_EQ(nameInDocument(scene->document, Uuid(std::uint64_t(3))), "Kept");
}

} // namespace
} // namespace orvane::editor
