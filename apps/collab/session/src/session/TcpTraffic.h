#pragma once

// What the kernel knows of a TCP socket's traffic, for deadlines that must count a
// peer's silence and not the time this process spent elsewhere: bytes the peer sent
// wait in the kernel until the process reads them, and the kernel notes when data
// last arrived and last left whether or not anyone read it.

#include <chrono>
#include <optional>

#include <QtGlobal>

#include <orvane/collab/Export.h>

class QSslSocket;

namespace orvane::collab {

enum class TcpPhase {
    Opening,     // this side's request to connect still awaits the peer's answer
    Established, // the two may exchange data
    Ending,      // closing or closed, by either side
};

struct TcpTraffic {
    TcpPhase phase = TcpPhase::Established;
    qint64 unreadBytes = 0;                    // received, not yet read by this process
    std::chrono::milliseconds sinceReceived{}; // since the peer's last data (or the connection's start)
    std::chrono::milliseconds sinceSent{};     // since this side's last data went out (or the start)
};

// Empty when `descriptor` is no TCP socket the kernel can tell about.
ORVANE_COLLAB_API std::optional<TcpTraffic> tcpTraffic(qintptr descriptor);

// Whether this side of `socket` still has something to do: bytes of the peer's unread
// (in the kernel or in the socket), its own bytes unsent, or an end of the connection
// the socket has not reported yet. `traffic` is the kernel's account of the socket.
bool ownMove(const QSslSocket& socket, const TcpTraffic& traffic);

// How long the peer of `socket` has kept silent with the next move its own: since the
// last data either way, or zero while ownMove(). Empty when the kernel cannot tell:
// no connection the socket shows yet (a TLS socket shows none while it connects), or
// a request to connect that the peer has not answered.
ORVANE_COLLAB_API std::optional<std::chrono::milliseconds> peerSilence(const QSslSocket& socket);

// Makes closing `descriptor` reset its connection: what still waits in the kernel for
// the peer is dropped, and the peer's kernel knows at once that the connection has
// gone, even while the peer reads nothing.
ORVANE_COLLAB_API void resetOnClose(qintptr descriptor);

} // namespace orvane::collab
