// The host's TLS listener on its own, as the session host drives it.

#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "CollabTestEnvironment.h"
#include "SessionTestIdentity.h"
#include "session/TlsListener.h"

namespace orvane::collab::test {
namespace {

using std::chrono::milliseconds;

// The host takes a connection from the listener and can close the listener while it
// keeps the connection (its own window's way in goes once used, and ending a session
// leaves its connections to be deleted later). The listener's pending check of that
// connection must go with the listener rather than run on it afterwards.
TEST(TlsListenerTest, AConnectionKeptPastItsListenerIsNeverCheckedByIt)
{
    ensureApplication();
    constexpr milliseconds kCheck{2000};
    auto listener =
        std::make_unique<TlsListener>(sessionTestTlsConfiguration(), TlsListener::Limits{kCheck, kCheck, kCheck});
    ASSERT_TRUE(listener->listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener->serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener->handshakes().total == 1; }, 60'000));
    QElapsedTimer sinceAccepted;
    sinceAccepted.start();

    QObject host;
    QPointer<QSslSocket> kept = listener->findChild<QSslSocket*>();
    ASSERT_FALSE(kept.isNull());
    kept->setParent(&host);
    listener.reset();

    // Past the moment the listener's check was due, then one more turn of the loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinceAccepted.elapsed() > kCheck.count() + 500; }, 60'000));
    QCoreApplication::processEvents();
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->state(), QAbstractSocket::ConnectedState);
}

} // namespace
} // namespace orvane::collab::test
