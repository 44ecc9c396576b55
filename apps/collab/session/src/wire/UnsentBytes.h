#pragma once

// What a session connection has accepted to send and not yet handed to the kernel:
// the bytes written to the socket and, on a TLS socket, the encrypted bytes its TLS
// layer holds. The TLS layer encrypts what is written at once, whatever the peer
// reads, so the plain count alone stays near zero while the encrypted one grows.
// The host's limit on a slow reader and every sender's pause count this one figure.
// Right after a TLS socket reports bytesWritten, the bytes it has just encrypted are
// missing from it for a moment: act on encryptedBytesWritten there.

#include <QtGlobal>

#include <orvane/collab/Export.h>

class QTcpSocket;

namespace orvane::collab {

ORVANE_COLLAB_API qint64 unsentBytes(const QTcpSocket& socket);

} // namespace orvane::collab
