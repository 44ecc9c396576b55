#include "session/TcpTraffic.h"

#include <chrono>
#include <functional>
#include <thread>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "CollabTestEnvironment.h"

namespace orvane::collab {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kHold(40);
// The kernel notes times in ticks of up to 10 ms.
constexpr milliseconds kTick(10);

// Spins without serving events, so that the socket learns nothing meanwhile.
bool kernelShows(const QAbstractSocket& socket, const std::function<bool(const TcpTraffic&)>& shown)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5'000) {
        const std::optional<TcpTraffic> traffic = tcpTraffic(socket.socketDescriptor());
        if (traffic && shown(*traffic)) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

// Time in which the peer's bytes, or the end of the connection, waited here unnoticed
// is not the peer's silence; time in which nothing waited on this side is.
TEST(TcpTrafficTest, APeerIsSilentOnlyWhileNothingOfItsWaitsHere)
{
    test::ensureApplication();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QSslSocket socket;
    EXPECT_FALSE(peerSilence(socket).has_value()) << "no connection yet";

    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(socket.waitForConnected(5'000));
    ASSERT_TRUE(server.waitForNewConnection(5'000));
    QTcpSocket* peer = server.nextPendingConnection();
    std::this_thread::sleep_for(kHold);
    EXPECT_GE(peerSilence(socket).value_or(milliseconds(0)), kHold - kTick) << "idle";

    peer->write("x");
    ASSERT_TRUE(peer->waitForBytesWritten(5'000));
    ASSERT_TRUE(kernelShows(socket, [](const TcpTraffic& traffic) { return traffic.unreadBytes > 0; }));
    std::this_thread::sleep_for(kHold);
    EXPECT_EQ(peerSilence(socket), milliseconds(0)) << "the peer's byte unread in the kernel";
    ASSERT_TRUE(socket.waitForReadyRead(5'000));
    EXPECT_EQ(peerSilence(socket), milliseconds(0)) << "the peer's byte unread in the socket";
    socket.readAll();

    socket.write("y");
    EXPECT_EQ(peerSilence(socket), milliseconds(0)) << "its own byte unsent";
    ASSERT_TRUE(socket.waitForBytesWritten(5'000));
    std::this_thread::sleep_for(kHold);
    EXPECT_GE(peerSilence(socket).value_or(milliseconds(0)), kHold - kTick) << "idle after the exchange";

    peer->disconnectFromHost();
    ASSERT_TRUE(kernelShows(socket, [](const TcpTraffic& traffic) { return traffic.phase == TcpPhase::Ending; }));
    std::this_thread::sleep_for(kHold);
    EXPECT_EQ(peerSilence(socket), milliseconds(0)) << "closed by the peer, the socket not told yet";
}

} // namespace
} // namespace orvane::collab
