// The session's network work on threads of its own: a host and a client whose
// owner's thread is held busy, as a window drawing or waiting for a frame holds it,
// still make the whole join, keep what waits for the window bounded (the host's own
// window catching up without losing its user's edits), and both are destroyed
// cleanly in every state. These run under ThreadSanitizer.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabSession.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "CollabTestEnvironment.h"
#include "session/client/ClientTesting.h"
#include "session/client/FloodingParticipant.h"
#include "session/client/SessionMember.h"
#include "session/client/ThreadedHost.h"
#include "session/session/ServerTesting.h"
#include "session/session/SessionHostTesting.h"
#include "session/session/SessionTestIdentity.h"
#include "wire/SceneDigest.h"

namespace orvane::collab::thread_tests {

using namespace std::chrono_literals;

const QString kLoopback = QStringLiteral("127.0.0.1");

// Wakes a thread that waits, without serving its events, until the host has admitted
// a number of participants. What the host's thread touches is shared with it: the
// host may announce a change after the wait has gone. Made before anyone connects,
// so the host's thread cannot be announcing a change while the wait connects to it.
class AdmissionWait {
public:
    explicit AdmissionWait(SessionHost& host) : host_(host)
    {
        // Direct: called on the host's thread, while the waiting thread serves nothing.
        connection_ = QObject::connect(
            &host, &SessionHost::clientsChanged, &host,
            [shared = shared_] {
                const std::lock_guard lock(shared->mutex);
                shared->changed.notify_all();
            },
            Qt::DirectConnection);
        // Through a lock the host's thread takes, so the connection made here is ordered
        // before its first call there.
        SessionHostTesting::onServer(host, [](CollabServer&) {});
    }
    ~AdmissionWait() { QObject::disconnect(connection_); }
    AdmissionWait(const AdmissionWait&) = delete;
    AdmissionWait& operator=(const AdmissionWait&) = delete;

    bool until(int count, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, bound, [&] { return host_.clientCount() == count; });
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
    };

    SessionHost& host_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QMetaObject::Connection connection_;
};

class SessionThreadTest : public test::SettingsTest {
protected:
    void startHost()
    {
        Scene scene("Main");
        scene.createEntity("Crate", Uuid(7));
        const auto started = host_.start(test::sessionTestHostOptions(), SceneSerializer::toJson(scene));
        ASSERT_TRUE(started.has_value()) << started.error().message;
    }
    Address address() const { return {kLoopback, host_.port(), test::sessionTestIdentity().fingerprint}; }
    void join(CollabClient& client, const QString& name)
    {
        client.connectTo(address(), name, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == CollabClient::Joined; }, 5000));
    }

    // The host's window, as the editor sets it up: the scene, the client of the host's
    // own join and the session glue on them, destroyed in that order.
    struct OwnWindow {
        Scene scene{"Main"};
        CollabClient client;
        std::unique_ptr<CollabSession> session;
    };
    // Joins the window to the host's session with everything that waits for it kept
    // small (the host's limits, the window's backlog, both kernels' buffers), so the
    // host finds it behind after a few changes. `applyRemote` as in CollabSession.
    void joinOwnWindow(OwnWindow& own, std::function<void(const ScenePatch&)> applyRemote = nullptr);
    bool ownJoinBehind()
    {
        bool behind = false;
        SessionHostTesting::onServer(
            host_, [&](CollabServer& server) { behind = CollabServerTesting::ownJoinBehind(server); });
        return behind;
    }
    nlohmann::json hostDocument()
    {
        nlohmann::json document;
        SessionHostTesting::onServer(host_, [&](CollabServer& server) { document = server.document(); });
        return document;
    }

    SessionHost host_;
};

// A bound small enough that a test reaches it with a few changes.
constexpr WindowInbox::Backlog kTestBound{64 * 1024, 64};

void SessionThreadTest::joinOwnWindow(OwnWindow& own, std::function<void(const ScenePatch&)> applyRemote)
{
    SessionHostTesting::onServer(host_, [](CollabServer& server) {
        CollabServerTesting::setMaxUnsentBytes(server, 256 * 1024);
        CollabServerTesting::setOwnJoinBacklog(server, 256 * 1024);
    });
    CollabClientTesting::setWindowBound(own.client, kTestBound);
    QObject::connect(&own.client, &CollabClient::joined,
                     [&own, applyRemote](const nlohmann::json& document, unsigned long long seq) {
                         own.session = std::make_unique<CollabSession>(own.client, own.scene, applyRemote, QString());
                         own.session->begin(document, seq);
                     });
    const auto ticket = host_.openOwnJoin();
    ASSERT_TRUE(ticket.has_value()) << ticket.error().message;
    own.client.connectTo(ticket->address, QStringLiteral("Host"), ticket->ticket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.session != nullptr; }, 5000));
    // Less for the kernels to take in for it, so the host finds it behind sooner.
    CollabClientTesting::setReceiveBuffer(own.client, 64 * 1024);
    SessionHostTesting::onServer(host_, [id = own.client.id()](CollabServer& server) {
        CollabServerTesting::setSendBuffer(server, id, 64 * 1024);
    });
}

// Holds this thread, as a window busy drawing holds it, until `done` holds or a
// minute passed, noting the most that waited for the guest's window meanwhile, up to
// and including the moment `done` held.
template <typename Done>
bool holdWindow(const CollabClient& guest, WindowInbox::Backlog& most, Done done)
{
    const auto note = [&] {
        const WindowInbox::Backlog waiting = CollabClientTesting::windowBacklog(guest);
        most.bytes = std::max(most.bytes, waiting.bytes);
        most.messages = std::max(most.messages, waiting.messages);
    };
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        note();
        if (done()) {
            note();
            return true;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
}

// Past the bound by no more than the message that reached it (and the state update
// of a heartbeat): `frameBytes` is about the largest frame of the test.
void expectWithinBound(const WindowInbox::Backlog& most, qint64 frameBytes)
{
    EXPECT_TRUE(most.messages >= kTestBound.messages || most.bytes >= kTestBound.bytes)
        << "the flood never filled the window's backlog";
    EXPECT_LE(most.messages, kTestBound.messages + 4);
    EXPECT_LE(most.bytes, kTestBound.bytes + frameBytes);
}

// The owner's thread is held from before the first byte until the host admitted the
// joiner: neither side's handshake needed it. Its events then bring the welcome's
// scene, and the session goes on (pings answered) until leaving.
TEST_F(SessionThreadTest, AJoinCompletesWhileTheOwnersThreadIsHeld)
{
    startHost();
    AdmissionWait admitted(host_);
    CollabClient client;
    std::optional<nlohmann::json> scene;
    QObject::connect(&client, &CollabClient::joined,
                     [&](const nlohmann::json& document, unsigned long long) { scene = document; });
    int countsSeen = 0;
    QObject::connect(&host_, &SessionHost::clientsChanged, &client, [&] { ++countsSeen; });

    client.connectTo(address(), QStringLiteral("Ann"), {});
    EXPECT_TRUE(admitted.until(1, 10s)) << "the join waited on the owner's thread";
    EXPECT_EQ(client.state(), CollabClient::Connecting) << "nothing reaches the owner while it is held";

    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.has_value(); }, 5000));
    EXPECT_EQ(client.state(), CollabClient::Joined);
    EXPECT_EQ((*scene)["name"], "Main");
    EXPECT_EQ(client.participants().size(), 1u);
    EXPECT_FALSE(client.hostFingerprint().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.latencyMs().has_value(); }, 5000));
    EXPECT_EQ(countsSeen, 1);

    QSignalSpy left(&client, &CollabClient::left);
    client.disconnectFromHost();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).at(0).toString(), "You left the session.");
    EXPECT_TRUE(admitted.until(0, 10s));
}

// Each state ends by destruction alone: a client connecting or joined, a host with a
// participant; the client that stays hears the host go.
TEST_F(SessionThreadTest, DestructionInEveryStateIsClean)
{
    startHost();
    AdmissionWait admitted(host_);
    {
        CollabClient connecting;
        connecting.connectTo(address(), QStringLiteral("Ann"), {});
    }
    {
        CollabClient joined;
        joined.connectTo(address(), QStringLiteral("Bo"), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return joined.state() == CollabClient::Joined; }, 5000));
    }
    EXPECT_TRUE(admitted.until(0, 10s));

    auto host = std::make_unique<SessionHost>();
    Scene scene("Main");
    ASSERT_TRUE(host->start(test::sessionTestHostOptions(), SceneSerializer::toJson(scene)).has_value());
    CollabClient staying;
    QSignalSpy left(&staying, &CollabClient::left);
    staying.connectTo({kLoopback, host->port(), test::sessionTestIdentity().fingerprint}, QStringLiteral("Cy"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return staying.state() == CollabClient::Joined; }, 5000));
    host.reset();
    ASSERT_TRUE(left.wait(5000));
    EXPECT_EQ(left.at(0).at(0).toString(), "The host closed the session.");
}

// A host that takes the connection and closes it before the welcome cut the join
// short: the client tries again by itself a few times, as a host turns a connection
// away there for a while, then tells the guest, and that retrying may help.
TEST_F(SessionThreadTest, AJoinCutShortDuringTheHandshakeIsTriedAgainThenSaysSo)
{
    QTcpServer cutter;
    ASSERT_TRUE(cutter.listen(QHostAddress::LocalHost));
    int cut = 0;
    QObject::connect(&cutter, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = cutter.nextPendingConnection();
        // Once the client's first handshake bytes are in.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&cut, socket] {
            ++cut;
            socket->close();
        });
    });
    CollabClient client;
    CollabClientTesting::setHandshakeRetryDelay(client, 50ms);
    QSignalSpy failed(&client, &CollabClient::joinFailed);
    client.connectTo({kLoopback, cutter.serverPort(), test::sessionTestIdentity().fingerprint}, QStringLiteral("Ann"),
                     {});
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "The host ended the connection during the handshake; retry.");
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(cut, 4);
    EXPECT_EQ(client.state(), CollabClient::Disconnected);
}

// A participant floods changes while the guest's window serves no events: the guest
// stops reading once its window has the bound to handle, and when the window serves
// its events again it gets every change, in order, and the session goes on.
TEST_F(SessionThreadTest, AHeldWindowsBacklogStaysBoundedAndCatchesUp)
{
    constexpr int kChanges = 1000;
    startHost();
    CollabClient guest;
    CollabClientTesting::setWindowBound(guest, kTestBound);
    std::vector<unsigned long long> sequence;
    QObject::connect(&guest, &CollabClient::patchReceived,
                     [&](const ScenePatch&, int, unsigned long long seq) { sequence.push_back(seq); });
    join(guest, QStringLiteral("Gil"));
    test::FloodingParticipant flooder(address(), 200);
    ASSERT_TRUE(flooder.waitJoined());
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.participants().size() == 2; }, 5000));

    flooder.send(kChanges);
    WindowInbox::Backlog most;
    EXPECT_TRUE(holdWindow(guest, most, [&] {
        return flooder.relayed() == kChanges && CollabClientTesting::readingPaused(guest);
    })) << "the guest went on reading for a held window";
    expectWithinBound(most, 400);

    ASSERT_TRUE(QTest::qWaitFor([&] { return sequence.size() == kChanges; }, 20'000)) << sequence.size();
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        ASSERT_EQ(sequence[i], sequence[0] + i);
    }
    EXPECT_EQ(guest.state(), CollabClient::Joined);
    EXPECT_FALSE(CollabClientTesting::readingPaused(guest));
}

// A window held for longer than the host keeps what it sends to a slow reader: the
// host cuts the guest off, the guest's backlog stays bounded all along, and once the
// window serves its events again it handles what had come and hears why it left.
TEST_F(SessionThreadTest, AWindowHeldPastTheHostsLimitLeavesWithTheReason)
{
    constexpr std::size_t kNameBytes = 16 * 1024;
    startHost();
    SessionHostTesting::onServer(
        host_, [](CollabServer& server) { CollabServerTesting::setMaxUnsentBytes(server, 256 * 1024); });
    CollabClient guest;
    CollabClientTesting::setWindowBound(guest, kTestBound);
    // Its heartbeat finds the connection gone soon after the host cut it.
    CollabClientTesting::setHeartbeatInterval(guest, 100);
    QSignalSpy left(&guest, &CollabClient::left);
    join(guest, QStringLiteral("Gil"));
    // Less for the kernel to hold for it, so the host's limit is reached sooner.
    CollabClientTesting::setReceiveBuffer(guest, 64 * 1024);
    test::FloodingParticipant flooder(address(), kNameBytes);
    ASSERT_TRUE(flooder.waitJoined());
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.participants().size() == 2; }, 5000));

    flooder.send(test::FloodingParticipant::kEndless);
    WindowInbox::Backlog most;
    EXPECT_TRUE(holdWindow(guest, most, [&] { return host_.clientCount() == 1; })) << "the host kept the guest";
    flooder.stop();
    expectWithinBound(most, kNameBytes + 200);
    EXPECT_EQ(left.size(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return left.size() == 1; }, 10'000));
    EXPECT_EQ(left.at(0).at(0).toString().toStdString(), "This window fell behind the session; join again.");
    EXPECT_EQ(guest.state(), CollabClient::Disconnected);
}

// The host's own window is held while a participant floods changes: the host holds
// back from its own connection instead of cutting it off as it would a guest, so it
// stays hosting, everyone stays, and once the window serves its events again its
// scene ends with the participant's last change. Which comes first, the host holding
// back or the window's client pausing its reading, is the threads' race: the window
// stays held until both happened, as the host keeps more waiting for the window than
// its backlog holds.
TEST_F(SessionThreadTest, AHostWhoseWindowIsHeldKeepsHostingAndEndsWithTheLastChange)
{
    constexpr std::size_t kNameBytes = 16 * 1024;
    startHost();
    OwnWindow own;
    joinOwnWindow(own);
    QSignalSpy left(&own.client, &CollabClient::left);
    test::FloodingParticipant guest(address(), 0); // reads, and sends nothing
    test::FloodingParticipant flooder(address(), kNameBytes);
    ASSERT_TRUE(guest.waitJoined());
    ASSERT_TRUE(flooder.waitJoined());
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.client.participants().size() == 3; }, 5000));

    flooder.send(test::FloodingParticipant::kEndless);
    WindowInbox::Backlog most;
    bool behind = false;
    EXPECT_TRUE(holdWindow(own.client, most, [&] {
        behind = behind || ownJoinBehind();
        return (behind && CollabClientTesting::readingPaused(own.client)) || host_.clientCount() < 3;
    })) << "the host never held its own window's connection back";
    flooder.stop();
    expectWithinBound(most, kNameBytes + 200);
    EXPECT_TRUE(behind);

    ASSERT_TRUE(QTest::qWaitFor([&] { return flooder.relayed() == flooder.sent(); }, 10'000));
    const std::string last = hostDocument()["name"];
    EXPECT_TRUE(last.starts_with(std::to_string(flooder.sent() - 1) + "nnn"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.scene.name() == last; }, 30'000)) << "the host's scene lost changes";
    EXPECT_EQ(left.size(), 0);
    EXPECT_EQ(own.client.state(), CollabClient::Joined);
    EXPECT_EQ(host_.clientCount(), 3);
}

// The first of the user's `edits` (edit i makes entity 1000 + i and names the crate
// "Crate i") that a scene document lacks; nothing when it holds them all.
std::optional<std::string> missingEdit(const nlohmann::json& document, int edits)
{
    const auto index = SceneIndex::fromDocument(document);
    if (!index) {
        return "every edit: the document cannot be read";
    }
    for (int i = 0; i < edits; ++i) {
        if (index->find(Uuid(1000 + i).toString()) == nullptr) {
            return "entity " + std::to_string(1000 + i);
        }
    }
    const std::string name = "Crate " + std::to_string(edits - 1);
    const SceneIndex::Entry* crate = index->find(Uuid(7).toString());
    if (edits > 0 && (crate == nullptr || (*crate->record)["name"] != name)) {
        return "the crate's name " + name;
    }
    return std::nullopt;
}

// The host's user goes on editing while its window catches up from a snapshot of the
// scene, an edit between each two remote changes, as a window handles the user's
// input between the changes it draws. The edits that reach the host after it took
// the snapshot are not in it: the window keeps them over the snapshot until their
// echoes come, so no remote change and no snapshot ever leaves the scene (what a save
// writes, what ending the session keeps) without one of them, and once everyone
// stopped the window's scene is the host's.
TEST_F(SessionThreadTest, TheHostsOwnEditsStayWhileItsWindowCatchesUpFromASnapshot)
{
    constexpr std::size_t kNameBytes = 64 * 1024;
    constexpr int kChangesAfterSnapshot = 8;
    startHost();
    OwnWindow own;
    // Each remote change costs the window a moment, as drawing it on a CPU renderer
    // does, so the changes ahead of the snapshot reach it one by one.
    joinOwnWindow(own, [&own](const ScenePatch& patch) {
        std::this_thread::sleep_for(2ms);
        (void)patch.applyTo(own.scene);
    });
    // Changes this large keep the test short (few wait ahead of a snapshot); the
    // participant keeps eight on their way, past the limit on a slow reader set above.
    SessionHostTesting::onServer(
        host_, [](CollabServer& server) { CollabServerTesting::setMaxUnsentBytes(server, 4 * 1024 * 1024); });
    test::FloodingParticipant flooder(address(), kNameBytes);
    ASSERT_TRUE(flooder.waitJoined());
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.client.participants().size() == 2; }, 5000));
    flooder.send(test::FloodingParticipant::kEndless);
    WindowInbox::Backlog most;
    ASSERT_TRUE(holdWindow(own.client, most, [&] { return ownJoinBehind() || host_.clientCount() < 2; }));
    ASSERT_EQ(host_.clientCount(), 2) << "the host cut its own window off";

    int edits = 0;
    int snapshots = 0;
    int changesAfterSnapshot = 0;
    std::vector<std::string> lost; // what a remote change left out, at its sequence number
    QObject::connect(own.session.get(), &CollabSession::remoteChange, [&] {
        if (const auto missing = missingEdit(SceneSerializer::toJson(own.scene), edits)) {
            lost.push_back(*missing + " at " + std::to_string(own.session->lastSequence()));
        }
        if (snapshots > 0) {
            ++changesAfterSnapshot;
        }
        if (changesAfterSnapshot < kChangesAfterSnapshot) {
            own.scene.createEntity("Edit " + std::to_string(edits), Uuid(1000 + edits));
            own.scene.rename(own.scene.findByUuid(Uuid(7)), "Crate " + std::to_string(edits));
            ++edits;
        } else {
            // Here: while changes keep coming, the window's thread may not get back to
            // its event loop for the wait below to look.
            flooder.stop();
        }
    });
    // After the session took the snapshot.
    QObject::connect(&own.client, &CollabClient::snapshotReceived, [&] { ++snapshots; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return changesAfterSnapshot >= kChangesAfterSnapshot; }, 60'000))
        << snapshots << " snapshots";
    flooder.stop();

    ASSERT_TRUE(QTest::qWaitFor([&] { return flooder.relayed() == flooder.sent(); }, 10'000));
    const nlohmann::json host = hostDocument();
    EXPECT_EQ(missingEdit(host, edits), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return own.session->sync().idle() && SceneSerializer::toJson(own.scene) == host; }, 30'000))
        << "the window's scene is not the host's";
    EXPECT_TRUE(lost.empty()) << lost.size() << " remote changes lost an edit, the first " << lost.front();
    EXPECT_EQ(own.client.state(), CollabClient::Joined);
}

// Digests that waited together for a held window reach it as one, the newest: each
// describes the host's whole scene, so the older ones are worth no check.
TEST_F(SessionThreadTest, DigestsThatWaitedTogetherForAHeldWindowReachItAsTheNewest)
{
    constexpr int kDigests = 20;
    test::ThreadedHost host;
    CollabClient guest;
    QSignalSpy digests(&guest, &CollabClient::digestReceived);
    QSignalSpy chat(&guest, &CollabClient::chatReceived);
    guest.connectTo(host.address(), QStringLiteral("Ann"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return guest.state() == CollabClient::Joined; }, 5000));

    for (int seq = 1; seq <= kDigests; ++seq) {
        host.send({{"t", "digest"}, {"seq", seq}, {"digest", std::string(20, 'a' + seq % 6)}});
    }
    host.send({{"t", "chat"}, {"from", 1}, {"text", "after the digests"}});
    WindowInbox::Backlog most;
    ASSERT_TRUE(holdWindow(guest, most, [&] {
        return CollabClientTesting::windowBacklog(guest).messages >= kDigests + 1;
    })) << "the digests never reached the window's backlog";
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.size() == 1; }, 10'000));
    ASSERT_EQ(digests.size(), 1);
    EXPECT_EQ(digests.at(0).at(0).toULongLong(), static_cast<unsigned long long>(kDigests));
}

// The host's digests come far faster than a window could check each one against its
// large scene, as they do for a window left a fraction of a core, while a participant
// changes the scene: the window keeps going back to its event loop (a timer of its own
// keeps firing) and ends with the host's scene, without taking it for drift.
//
// What holds the window's thread is the session's handling of each change: a pass
// over the scene for its own edits, then the merge and a pass to take it in. A turn
// of the loop handles messages for at most 50 ms, finishing the one it started past
// that, and the timer, come due during a turn, fires in the next one. So between two
// firings, what the messages took beyond the two longest stays within two turns' 50 ms
// and the timer's interval, however little of a core the thread gets; a window that
// handled all that waited at once would spend whole bursts of changes there. Each
// message's handling is timed from a slot connected before the session's to one
// connected after it.
TEST_F(SessionThreadTest, AWindowOutpacedByDigestsKeepsItsLoopAndCatchesUp)
{
    constexpr int kEntities = 500;
    constexpr int kChanges = 10;
    constexpr std::chrono::milliseconds kFlood(1500);
    constexpr std::chrono::milliseconds kInterval(20);
    constexpr std::chrono::milliseconds kLongestTurn(50);
    Scene hosted("Main");
    for (int i = 0; i < kEntities; ++i) {
        hosted.createEntity("Entity " + std::to_string(i), Uuid(static_cast<std::uint64_t>(i) + 1));
    }
    ASSERT_TRUE(host_.start(test::sessionTestHostOptions(), SceneSerializer::toJson(hosted)).has_value());
    test::SessionMember window("Main");
    QElapsedTimer clock;
    clock.start();
    qint64 handlingSince = 0;
    const auto handling = [&] { handlingSince = clock.nsecsElapsed(); };
    QObject::connect(&window.client, &CollabClient::patchReceived, handling);
    QObject::connect(&window.client, &CollabClient::digestReceived, handling);
    window.connect(address(), QStringLiteral("Win"));
    ASSERT_TRUE(window.waitJoined());
    std::vector<qint64> handledSinceFired; // nanoseconds each
    const auto handled = [&] { handledSinceFired.push_back(clock.nsecsElapsed() - handlingSince); };
    QObject::connect(&window.client, &CollabClient::patchReceived, handled);
    QObject::connect(&window.client, &CollabClient::digestReceived, handled);
    test::FloodingParticipant flooder(address(), 0);
    ASSERT_TRUE(flooder.waitJoined());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.client.participants().size() == 2; }, 5000));

    qint64 mostBeyondTheLongestTwo = 0;
    qint64 longestHandled = 0;
    qint64 longestGap = 0;
    qint64 firedAt = clock.elapsed();
    const auto fired = [&] {
        std::sort(handledSinceFired.begin(), handledSinceFired.end(), std::greater<>());
        qint64 beyond = 0;
        for (std::size_t i = 2; i < handledSinceFired.size(); ++i) {
            beyond += handledSinceFired[i];
        }
        mostBeyondTheLongestTwo = std::max(mostBeyondTheLongestTwo, beyond / 1'000'000);
        if (!handledSinceFired.empty()) {
            longestHandled = std::max(longestHandled, handledSinceFired.front() / 1'000'000);
        }
        handledSinceFired.clear();
        longestGap = std::max(longestGap, clock.elapsed() - firedAt);
        firedAt = clock.elapsed();
    };
    QTimer own;
    QObject::connect(&own, &QTimer::timeout, fired);
    // A digest every 2 ms for the flood, then every 3 s again: the host's own timer
    // ends it, whether or not this thread is free.
    SessionHostTesting::onServer(host_, [&](CollabServer& server) {
        CollabServerTesting::setDigestInterval(server, 2);
        QTimer::singleShot(kFlood, &server, [&server] { CollabServerTesting::setDigestInterval(server, 3000); });
    });
    QElapsedTimer flood;
    flood.start();
    firedAt = clock.elapsed();
    own.start(kInterval);
    flooder.send(kChanges);

    QString hostDigest;
    const auto caughtUp = [&] {
        if (flood.elapsed() < kFlood.count() || flooder.relayed() < kChanges) {
            return false;
        }
        unsigned long long sequence = 0;
        SessionHostTesting::onServer(host_, [&](CollabServer& server) {
            sequence = server.sequence();
            hostDigest = sceneDigest(server.document());
        });
        return window.session->lastSequence() == sequence && window.digest() == hostDigest;
    };
    ASSERT_TRUE(QTest::qWaitFor(caughtUp, 120'000)) << "the window never caught up";
    own.stop();
    fired();
    // Twice the interval: a coarse timer may fire a little late.
    EXPECT_LE(mostBeyondTheLongestTwo, (2 * (kLongestTurn + kInterval)).count())
        << "the longest message took " << longestHandled << " ms, the longest gap was " << longestGap << " ms";
    EXPECT_EQ(window.resyncs, 0);
}

} // namespace orvane::collab::thread_tests
