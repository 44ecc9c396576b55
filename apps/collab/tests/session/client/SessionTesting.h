#pragma once

// Reaches the session glue's timers: its tick can be stopped so a test ticks by hand,
// and an idle user's presence refresh shortened; tells whether a digest comparison
// still waits for its verdict.

#include <orvane/collab/CollabSession.h>

#include "client/DigestCheck.h"

namespace orvane::collab {

struct CollabSessionTesting {
    static void stopTicking(CollabSession& session) { session.tickTimer_.stop(); }
    static void startTicking(CollabSession& session) { session.tickTimer_.start(); }
    static void setPresenceRefresh(CollabSession& session, qint64 ms) { session.presenceRefreshMs_ = ms; }
    static bool comparingDigests(const CollabSession& session) { return session.digestCheck_->busy(); }
};

} // namespace orvane::collab
