#include "session/TcpTraffic.h"

#include <algorithm>

#include <QSslSocket>

namespace orvane::collab {

std::optional<std::chrono::milliseconds> peerSilence(const QSslSocket& socket)
{
    const std::optional<TcpTraffic> traffic = tcpTraffic(socket.socketDescriptor());
    if (!traffic || traffic->phase == TcpPhase::Opening) {
        return std::nullopt;
    }
    // A connection that ended has its end waiting here for the socket to report.
    const bool ownMove = traffic->phase == TcpPhase::Ending || traffic->unreadBytes > 0 ||
                         socket.bytesAvailable() > 0 || socket.encryptedBytesAvailable() > 0 ||
                         socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0;
    return ownMove ? std::chrono::milliseconds(0) : std::min(traffic->sinceReceived, traffic->sinceSent);
}

} // namespace orvane::collab
