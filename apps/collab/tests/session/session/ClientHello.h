#pragma once

// A TLS client's first flight, captured from a real handshake that goes no further,
// for tests that speak to the host's TLS layer byte by byte.

#include <QByteArray>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::collab::test {

inline QByteArray clientHello()
{
    QTcpServer catcher;
    EXPECT_TRUE(catcher.listen(QHostAddress::LocalHost, 0));
    QSslSocket client;
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), catcher.serverPort());
    EXPECT_TRUE(catcher.waitForNewConnection(5'000));
    QTcpSocket* caught = catcher.nextPendingConnection();
    if (caught == nullptr) {
        return {};
    }
    QByteArray hello;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            hello += caught->readAll();
            return hello.size() > 5 &&
                   hello.size() >= 5 + (static_cast<quint8>(hello[3]) << 8 | static_cast<quint8>(hello[4]));
        },
        5'000));
    return hello;
}

} // namespace orvane::collab::test
