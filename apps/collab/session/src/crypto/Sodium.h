#pragma once

// libsodium initialised once for the process (thread-safe).

#include <sodium.h>

namespace orvane::collab {

inline bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace orvane::collab
