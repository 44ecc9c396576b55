/*
 * Adds a TLS socket's encrypted backlog to the plain one; other sockets count bytesToWrite()
 * alone.
 */
#include "wire/UnsentBytes.h"

#include <QSslSocket>

namespace orvane::collab {

qint64 unsentBytes(const QTcpSocket& socket)
{
    const auto* tls = qobject_cast<const QSslSocket*>(&socket);
    return socket.bytesToWrite() + (tls != nullptr ? tls->encryptedBytesToWrite() : 0);
}

} // namespace orvane::collab
