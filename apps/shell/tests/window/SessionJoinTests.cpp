// Joining a live session in this process: a host in this process too (an editor
// window hosting on 127.0.0.1), the guest through the Application as the join dialog
// or "--join" would start it. The busy dialog is modal as well, so the message boxes
// are answered by a watcher that leaves every other dialog alone.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/MarkupName.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "Application.h"
#include "session/client/LoopbackHostThread.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;
using orvane::test::ScopedVariable;

constexpr int kJoinWaitMs = 60000;

// Answers every message box that shows, keeping "title|text" of each and the
// characters its label showed: the n-th box with the n-th of the buttons named, every
// later one with the last.
class BoxWatcher {
public:
    explicit BoxWatcher(QStringList buttons) : buttons_(std::move(buttons))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            const QString& button = buttons_.at(std::min<qsizetype>(seen.size(), buttons_.size() - 1));
            seen.append(box->windowTitle() + "|" + box->text());
            const auto* label = box->findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
            shown.append(label != nullptr ? orvane::test::shownText(*label) : QString());
            for (QAbstractButton* candidate : box->buttons()) {
                if (candidate->text().remove('&') == button) {
                    candidate->click();
                    return;
                }
            }
            box->reject();
        });
        timer_.start(20);
    }

    QStringList seen;
    QStringList shown;

private:
    QStringList buttons_;
    QTimer timer_;
};

// A host on a thread of its own, as a real one is, that closes each connection once
// the guest's first handshake bytes are in, counting the TLS handshakes it cut short.
class HandshakeCutter {
public:
    quint16 port() const { return host_.port(); }
    int handshakesCut() const { return cut_; }

private:
    void serve(QTcpServer& listener, const std::atomic<bool>& stopping)
    {
        while (!stopping) {
            if (!listener.waitForNewConnection(50)) {
                continue;
            }
            const std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
            // A TLS record of the handshake opens with 22.
            if (socket->waitForReadyRead(10'000) && socket->peek(1) == QByteArray(1, '\x16')) {
                ++cut_;
            }
            socket->close();
        }
    }

    std::atomic<int> cut_{0};
    orvane::collab::test::LoopbackHostThread<> host_{
        [this](QTcpServer& listener, const std::atomic<bool>& stopping) { serve(listener, stopping); }};
};

class SessionJoinTest : public orvane::test::XvfbWindowTest {
protected:
    SessionJoinTest()
    {
        Result<Project> project =
            Project::create(folder_.path() / "Shared Game", "Shared Game", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        if (project) {
            host_ = std::make_unique<editor::EditorWindow>(context_, std::move(*project));
            host_->resize(480, 320);
        }
    }

    unsigned short hostWithPassword(const QString& password)
    {
        editor::EditorWindow::HostOptions options;
        options.port = 0;
        options.displayName = "Host";
        options.password = password;
        options.localOnly = true;
        EXPECT_TRUE(host_->startHosting(options).has_value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return host_->inSession(); }, kJoinWaitMs));
        return host_->sessionServer() != nullptr ? host_->sessionServer()->port() : 0;
    }

    orvane::test::TempDir folder_;
    ScopedVariable dataHome_{"XDG_DATA_HOME", (folder_.path() / "data").string()};
    ScopedVariable configHome_{"XDG_CONFIG_HOME", (folder_.path() / "config").string()};
    ScopedVariable noUpdateCheck_{"ORVANE_NO_UPDATE_CHECK", "1"};
    AppContext context_{AppOptions{}};
    std::unique_ptr<editor::EditorWindow> host_;
};

TEST_F(SessionJoinTest, AnAddressThatDoesNotParseIsSaidAtTheHub)
{
    Application application(context_);
    BoxWatcher boxes({"OK"});
    application.joinSessionAt("not an address", "Guest", "");
    EXPECT_EQ(boxes.seen, QStringList{"Cannot Join Session|'not an address' is not an address like host:port."});
    ASSERT_NE(application.hub(), nullptr);
    EXPECT_TRUE(application.hub()->isVisible());
}

// What was typed or pasted as an address is text from outside: one that is no address,
// and a host written as markup, show as typed (in the refusal; in the join's progress)
// and make the hub open no file.
TEST_F(SessionJoinTest, AnAddressWrittenAsMarkupShowsAsTyped)
{
    Application application(context_);
    BoxWatcher boxes({"OK", "Close"});
    const orvane::test::MarkupName notAnAddress;
    application.joinSessionAt(notAnAddress.text(), "Guest", "");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.front(), QStringLiteral("'%1' is not an address like host:port.").arg(notAnAddress.text()));
    EXPECT_FALSE(notAnAddress.opened()) << "the address made the hub open a file";

    const orvane::test::MarkupName name;
    // A host the parser takes: the name's spaces as tabs, its slashes as they are.
    const QString address =
        QString(name.text()).replace(QStringLiteral("&#47;"), QStringLiteral("/")).replace(u' ', u'\t') + ":7777";
    QString connecting;
    orvane::test::DialogAnswer progress(
        "the join's progress", orvane::test::DialogAnswer::Source::Modal, [&](QWidget& widget) -> std::string {
            const auto* label = widget.findChild<const QLabel*>();
            if (qobject_cast<QProgressDialog*>(&widget) == nullptr || label == nullptr) {
                return "not the join's progress";
            }
            connecting = orvane::test::shownText(*label);
            return {}; // the join goes on, and fails
        });
    application.joinSessionAt(address, "Guest", "");
    EXPECT_TRUE(progress.answered());
    EXPECT_EQ(connecting, QStringLiteral("Connecting to %1\u2026").arg(address));
    EXPECT_EQ(boxes.shown.size(), 2) << "the failure is said";
    EXPECT_FALSE(name.opened()) << "the address made the hub open a file";
}

// The first join asks to confirm the unknown host; Yes remembers it and the retry
// joins without asking, into a copy under Sessions/ that a later join reuses.
TEST_F(SessionJoinTest, AConfirmedHostIsJoinedIntoALocalCopyOfItsProject)
{
    const unsigned short port = hostWithPassword("p");
    ASSERT_NE(port, 0);
    Application application(context_);
    BoxWatcher boxes({"Yes"});
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    application.joinSessionAt(address, "Guest", "p");
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen.front().startsWith(
        "Confirm the Host|<p>This is your first connection to <b>127.0.0.1:" + QString::number(port) + "</b>."))
        << boxes.seen.front().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return application.editor() != nullptr; }, kJoinWaitMs));
    editor::EditorWindow& guest = *application.editor();
    EXPECT_EQ(boxes.seen.size(), 1) << boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(guest.inSession());
    const QString copy = Application::sessionProjectFolder("Shared Game");
    EXPECT_TRUE(copy.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/Sessions/"));
    EXPECT_EQ(toQString(guest.project().rootDir()), copy);
    EXPECT_TRUE(fs::exists(guest.project().descriptorPath()));
    EXPECT_EQ(application.hub(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host_->sessionServer()->clientCount() == 2; }, kJoinWaitMs));
}

TEST_F(SessionJoinTest, AWrongPasswordReturnsToTheHubWithTheHostsReason)
{
    const unsigned short port = hostWithPassword("right");
    ASSERT_NE(port, 0);
    const QString pinned =
        "127.0.0.1:" + QString::number(port) + "#" + QString::fromLatin1(host_->sessionServer()->fingerprint());
    Application application(context_);
    BoxWatcher boxes({"OK"});
    application.joinSessionAt(pinned, "Guest", "wrong");
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen.front().startsWith("Cannot Join Session|")) << boxes.seen.front().toStdString();
    EXPECT_GT(boxes.seen.front().size(), QString("Cannot Join Session|").size());
    EXPECT_EQ(application.editor(), nullptr);
    ASSERT_NE(application.hub(), nullptr);
    EXPECT_TRUE(application.hub()->isVisible());
    EXPECT_FALSE(fs::exists(toPath(Application::sessionProjectFolder("Shared Game"))));
}

// The hub's thread held from the start of the join (as a long draw would hold it)
// until the host admitted the guest, for up to 20 s: neither side's handshake waits
// on it, and the editor opens once it is free.
TEST_F(SessionJoinTest, AJoinGoesOnWhileTheWindowsThreadIsHeld)
{
    ASSERT_NE(hostWithPassword("p"), 0);
    collab::SessionHost& server = *host_->sessionServer();
    const QString pinned =
        "127.0.0.1:" + QString::number(server.port()) + "#" + QString::fromLatin1(server.fingerprint());
    // Shared with the host's thread, which may announce a change after the test.
    struct Admission {
        std::mutex mutex;
        std::condition_variable changed;
    };
    const auto admission = std::make_shared<Admission>();
    // Direct: on the host's thread, while this one serves nothing.
    const QMetaObject::Connection announced = QObject::connect(
        &server, &collab::SessionHost::clientsChanged, &server,
        [admission] {
            const std::lock_guard lock(admission->mutex);
            admission->changed.notify_all();
        },
        Qt::DirectConnection);
    const auto forget = qScopeGuard([announced] { QObject::disconnect(announced); });
    bool admittedWhileHeld = false;
    // Runs once the join's busy dialog serves events.
    QTimer::singleShot(0, [&] {
        std::unique_lock lock(admission->mutex);
        admittedWhileHeld =
            admission->changed.wait_for(lock, std::chrono::seconds(20), [&] { return server.clientCount() == 2; });
    });
    Application application(context_);
    BoxWatcher boxes({"OK"});
    application.joinSessionAt(pinned, "Guest", "p");
    EXPECT_TRUE(admittedWhileHeld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return application.editor() != nullptr; }, kJoinWaitMs));
    EXPECT_TRUE(application.editor()->inSession());
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
}

// A host that ends the connection before the welcome cut the join short: after the
// client's own three tries more, the box says so and its Retry runs the same join again.
TEST_F(SessionJoinTest, AJoinCutShortDuringTheHandshakeIsOfferedARetry)
{
    const HandshakeCutter cutter;
    ASSERT_NE(cutter.port(), 0);
    const QString address = "127.0.0.1:" + QString::number(cutter.port()) + "#" + QString(64, 'a');
    Application application(context_);
    BoxWatcher boxes({"Retry", "Close"});
    application.joinSessionAt(address, "Guest", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen.size() == 2; }, kJoinWaitMs));
    EXPECT_EQ(boxes.seen.front(), "Cannot Join Session|The host ended the connection during the handshake; retry.");
    EXPECT_EQ(boxes.seen.back(), boxes.seen.front());
    EXPECT_EQ(cutter.handshakesCut(), 2 * 4);
    EXPECT_EQ(application.editor(), nullptr);
}

// Nothing listens at the address: the box names it and what to check, and offers a
// retry.
TEST_F(SessionJoinTest, ARefusedJoinNamesTheAddressAndWhatToCheck)
{
    QTcpSocket holder; // holds a port on which nothing listens
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    const QString address = "127.0.0.1:" + QString::number(holder.localPort());
    Application application(context_);
    BoxWatcher boxes({"Close"});
    application.joinSessionAt(address, "Guest", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, kJoinWaitMs));
    EXPECT_EQ(boxes.seen.front().toStdString(),
              ("Cannot Join Session|Cannot connect to " + address +
               ": connection refused; is the host's session running and its port open?")
                  .toStdString());
}

} // namespace
} // namespace orvane::app
