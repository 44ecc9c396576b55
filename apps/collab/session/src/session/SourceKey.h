#pragma once

// Which connections the host counts as coming from one source, for its per-source
// limits (waiting connections, TLS handshakes, password guesses): an IPv4 address by
// itself, whether a dual-stack socket reports it mapped into IPv6 or not, and an IPv6
// address by its /64 prefix, since one subscriber or machine commonly holds a whole
// /64 and could otherwise take a fresh address for every attempt.

#include <QHostAddress>
#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API QString sourceKey(const QHostAddress& address);

} // namespace orvane::collab
