#pragma once

// Reaches the session glue's timers: its tick can be stopped so a test ticks by hand,
// and an idle user's presence refresh shortened.

#include <orvane/collab/CollabSession.h>

namespace orvane::collab {

struct CollabSessionTesting {
    static void stopTicking(CollabSession& session) { session.tickTimer_.stop(); }
    static void startTicking(CollabSession& session) { session.tickTimer_.start(); }
    static void setPresenceRefresh(CollabSession& session, qint64 ms) { session.presenceRefreshMs_ = ms; }
};

} // namespace orvane::collab
