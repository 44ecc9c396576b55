#pragma once

// Reaches the session client's timers, so tests need not wait 5 s for the UDP path to
// lapse, 1 s per heartbeat, 15 s for a silent host or 0.6 s before each new try of a
// handshake the host cut short, and tells whether it holds a UDP socket and whether it
// stopped reading for its window; shrinks its receive buffer, so a host finds it
// behind sooner. Each runs on the client's own thread, where those live. The window's
// backlog and its bound are read and set from any thread, so a test can measure them
// while it holds the window's thread.

#include <chrono>

#include <QSslSocket>
#include <QTimer>

#include <orvane/collab/CollabClient.h>

#include "client/ClientConnection.h"
#include "client/JoinDeadline.h"
#include "client/WindowInbox.h"
#include "session/SessionThread.h"

namespace orvane::collab {

struct CollabClientTesting {
    static void setHandshakeRetryDelay(CollabClient& client, std::chrono::milliseconds delay)
    {
        onConnection(client, [delay](ClientConnection& connection) { connection.handshakeRetryDelay_ = delay; });
    }
    static void setHeartbeatInterval(CollabClient& client, int ms)
    {
        onConnection(client, [ms](ClientConnection& connection) { connection.heartbeatTimer_.setInterval(ms); });
    }
    static void setUdpLiveness(CollabClient& client, qint64 ms)
    {
        onConnection(client, [ms](ClientConnection& connection) { connection.udpLivenessMs_ = ms; });
    }
    // From the next check on: set it before connectTo.
    static void setJoinLimits(CollabClient& client, JoinDeadline::Limits limits)
    {
        onConnection(client, [limits](ClientConnection& connection) { connection.joinDeadline_->setLimits(limits); });
    }
    static bool hasUdpSocket(const CollabClient& client)
    {
        bool has = false;
        client.thread_->call([&] { has = client.connection_->udpSocket_ != nullptr; });
        return has;
    }

    static bool readingPaused(const CollabClient& client)
    {
        bool paused = false;
        client.thread_->call([&] { paused = client.connection_->windowBehind_; });
        return paused;
    }
    static void setReceiveBuffer(CollabClient& client, int bytes)
    {
        onConnection(client, [bytes](ClientConnection& connection) {
            connection.socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
        });
    }
    static void setWindowBound(CollabClient& client, WindowInbox::Backlog bound) { client.inbox_->setBound(bound); }
    static WindowInbox::Backlog windowBacklog(const CollabClient& client) { return client.inbox_->waiting(); }

private:
    template <typename Work>
    static void onConnection(CollabClient& client, Work work)
    {
        client.thread_->call([&] { work(*client.connection_); });
    }
};

} // namespace orvane::collab
