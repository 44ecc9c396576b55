/*
 * Turns a peer's address into the text its connections are counted under.
 */
#include "session/SourceKey.h"

#include <algorithm>

namespace orvane::collab {

QString sourceKey(const QHostAddress& address)
{
    bool isIpv4 = false;
    // Tested first: mapped IPv4 addresses would otherwise all share one /64 key.
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        return QHostAddress(ipv4).toString();
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return address.toString();
    }
    Q_IPV6ADDR prefix = address.toIPv6Address();
    std::fill(prefix.c + 8, prefix.c + 16, quint8{0});
    return QHostAddress(prefix).toString() + QStringLiteral("/64");
}

} // namespace orvane::collab
