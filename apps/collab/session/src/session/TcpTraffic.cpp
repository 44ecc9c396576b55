/*
 * Works out a peer's silence from the kernel's notes and the socket's own buffers, counting none
 * while this side still has something to do.
 */
#include "session/TcpTraffic.h"

#include <algorithm>

#include <QSslSocket>

namespace orvane::collab {

bool ownMove(const QSslSocket& socket, const TcpTraffic& traffic)
{
    // A connection that ended has its end waiting here for the socket to report.
    return traffic.phase == TcpPhase::Ending || traffic.unreadBytes > 0 || socket.bytesAvailable() > 0 ||
           socket.encryptedBytesAvailable() > 0 || socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0;
}

std::optional<std::chrono::milliseconds> peerSilence(const QSslSocket& socket)
{
    const std::optional<TcpTraffic> traffic = tcpTraffic(socket.socketDescriptor());
    if (!traffic || traffic->phase == TcpPhase::Opening) {
        return std::nullopt;
    }
    // The more recent traffic counts: received 900 ms ago and sent 200 ms ago gives 200 ms.
    return ownMove(socket, *traffic) ? std::chrono::milliseconds(0)
                                     : std::min(traffic->sinceReceived, traffic->sinceSent);
}

} // namespace orvane::collab
