#pragma once

// Reaches the host's hello deadline, its limit of unsent bytes and its digest period,
// so that tests need neither wait 10 s or 3 s nor send 96 MiB.

#include <chrono>

#include <orvane/collab/CollabServer.h>

namespace orvane::collab {

struct CollabServerTesting {
    static void setHelloDeadline(CollabServer& server, std::chrono::milliseconds deadline)
    {
        server.helloDeadline_ = deadline;
    }
    static void setMaxUnsentBytes(CollabServer& server, qint64 bytes) { server.maxUnsentBytes_ = bytes; }
    static void setDigestInterval(CollabServer& server, int ms) { server.digestTimer_.setInterval(ms); }
};

} // namespace orvane::collab
