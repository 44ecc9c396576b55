#pragma once

// Runs a handler of a socket, timer or client signal, so no exception reaches Qt:
// one that escapes is logged on "Collab" as "<what> failed: ...".

#include <exception>

#include <orvane/core/Log.h>

namespace orvane::collab {

template <typename Handler>
void guarded(const char* what, Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        log::warn("Collab", "{} failed: {}", what, error.what());
    }
}

} // namespace orvane::collab
