// The live-session topic on its own, over a bare main window, editing model, viewport
// client and session panel: what it asks of the window (stop play before a session,
// say when one began, the join question) and what it shows (commands, chip), while
// hosting alone on 127.0.0.1 and after leaving, when the port is taken or there is no
// host identity, when a joined client is handed over while hosting, and while the
// window's thread is held busy.

#include <chrono>
#include <condition_variable>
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
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/collab/HostSessionDialog.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "LiveSession.h"
#include "SessionWindows.h"
#include "TopicWindow.h"

namespace orvane::editor {
namespace {

// Hosts alone on a free port of 127.0.0.1 and waits until the own join was admitted.
void hostOnLoopback(LiveSession& session)
{
    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    options.displayName = QStringLiteral("Host");
    auto started = session.startHosting(options);
    ASSERT_TRUE(started.has_value()) << started.error().message;
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.active(); }, kSessionWaitMs));
}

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

    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    options.displayName = QStringLiteral("Host");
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
    TopicWindow other(dir_.path() / "Other", ProjectTemplate::Empty);
    auto* otherPanel = new collab::CollabPanel(&other.window);
    // Deleted before the panel, as the fixture's session is.
    const std::unique_ptr<LiveSession> otherSession = std::make_unique<LiveSession>(
        other.where(), *otherPanel,
        LiveSession::Hooks{
            .editScene = [&other] { return other.edit.get(); }, .beforeSession = [] {}, .began = [] {}, .join = [] {}});
    hostOnLoopback(*otherSession);
    JoinedClient joined = joinSession(*otherSession->server(), QStringLiteral("First"));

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

} // namespace
} // namespace orvane::editor
