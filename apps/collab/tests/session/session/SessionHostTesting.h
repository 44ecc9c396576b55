#pragma once

// Reaches the server of a session host on the host's own thread, where it lives, so
// tests can shorten its limits through CollabServerTesting.

#include <orvane/collab/SessionHost.h>

#include "session/SessionThread.h"

namespace orvane::collab {

struct SessionHostTesting {
    // Runs `work` with the server on the host's thread and waits; the host must have
    // started.
    template <typename Work>
    static void onServer(SessionHost& host, Work work)
    {
        host.thread_->call([&] { work(*host.server_); });
    }
};

} // namespace orvane::collab
