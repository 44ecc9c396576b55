// The session's network work on threads of its own: a host and a client whose
// owner's thread is held busy, as a window drawing or waiting for a frame holds it,
// still make the whole join, and both are destroyed cleanly in every state. These run
// under ThreadSanitizer.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "CollabTestEnvironment.h"
#include "session/session/SessionHostTesting.h"
#include "session/session/SessionTestIdentity.h"

namespace orvane::collab::thread_tests {

using namespace std::chrono_literals;

const QString kLoopback = QStringLiteral("127.0.0.1");

// Wakes a thread that waits, without serving its events, until the host has admitted
// a number of participants. What the host's thread touches is shared with it: the
// host may announce a change after the wait has gone.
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

    SessionHost host_;
};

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.latencyMs().has_value(); }, 5000));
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
    {
        CollabClient connecting;
        connecting.connectTo(address(), QStringLiteral("Ann"), {});
    }
    {
        CollabClient joined;
        joined.connectTo(address(), QStringLiteral("Bo"), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return joined.state() == CollabClient::Joined; }, 5000));
    }
    AdmissionWait admitted(host_);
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
// short: the guest is told so, and that retrying may help.
TEST_F(SessionThreadTest, AJoinCutShortDuringTheHandshakeSaysSo)
{
    QTcpServer cutter;
    ASSERT_TRUE(cutter.listen(QHostAddress::LocalHost));
    QObject::connect(&cutter, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = cutter.nextPendingConnection();
        // Once the client's first handshake bytes are in.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->close(); });
    });
    CollabClient client;
    QSignalSpy failed(&client, &CollabClient::joinFailed);
    client.connectTo({kLoopback, cutter.serverPort(), test::sessionTestIdentity().fingerprint}, QStringLiteral("Ann"),
                     {});
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "The host ended the connection during the handshake; retry.");
    EXPECT_EQ(client.state(), CollabClient::Disconnected);
}

} // namespace orvane::collab::thread_tests
