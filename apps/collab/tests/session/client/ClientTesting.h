#pragma once

// Reaches the session client's timers, so tests need not wait 5 s for the UDP path to
// lapse or 1 s per heartbeat, and tells whether it holds a UDP socket.

#include <QTimer>

#include <orvane/collab/CollabClient.h>

namespace orvane::collab {

struct CollabClientTesting {
    static void setHeartbeatInterval(CollabClient& client, int ms) { client.heartbeatTimer_.setInterval(ms); }
    static void setUdpLiveness(CollabClient& client, qint64 ms) { client.udpLivenessMs_ = ms; }
    static bool hasUdpSocket(const CollabClient& client) { return client.udpSocket_ != nullptr; }
};

} // namespace orvane::collab
