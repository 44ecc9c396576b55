#pragma once

// Reaches the session client's timers, so tests need not wait 5 s for the UDP path to
// lapse, 1 s per heartbeat or 15 s for a silent host, and tells whether it holds a UDP
// socket.

#include <QTimer>

#include <orvane/collab/CollabClient.h>

#include "client/JoinDeadline.h"

namespace orvane::collab {

struct CollabClientTesting {
    static void setHeartbeatInterval(CollabClient& client, int ms) { client.heartbeatTimer_.setInterval(ms); }
    static void setUdpLiveness(CollabClient& client, qint64 ms) { client.udpLivenessMs_ = ms; }
    // From the next check on: set it before connectTo.
    static void setJoinLimits(CollabClient& client, JoinDeadline::Limits limits)
    {
        client.joinDeadline_->setLimits(limits);
    }
    static bool hasUdpSocket(const CollabClient& client) { return client.udpSocket_ != nullptr; }
};

} // namespace orvane::collab
