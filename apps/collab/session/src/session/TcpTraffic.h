#pragma once

// What the kernel knows of a connected TCP socket's traffic, for deadlines that must
// count a peer's silence and not the time this process spent elsewhere: bytes the
// peer sent wait in the kernel until the process reads them, and the kernel notes
// when data last arrived and last left whether or not anyone read it.

#include <chrono>
#include <optional>

#include <QtGlobal>

namespace orvane::collab {

struct TcpTraffic {
    qint64 unreadBytes = 0;                 // received, not yet read by this process
    std::chrono::milliseconds sinceReceived{}; // since the peer's last data (or the connection's start)
    std::chrono::milliseconds sinceSent{};     // since this side's last data went out (or the start)
};

// Empty when `descriptor` is no connected TCP socket the kernel can tell about.
std::optional<TcpTraffic> tcpTraffic(qintptr descriptor);

} // namespace orvane::collab
