#pragma once

// The fingerprints of session hosts the user has confirmed, one per host and port, in
// the application's Qt settings under "collab/knownHosts/" and the URL-safe Base64 of
// "host:port" (host in lower case, so its case does not matter). Each call opens the
// settings anew, so any one thread may call it at a time: the session client asks on
// its own thread, the join's questions ask on the window's.

#include <QByteArray>
#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class ORVANE_COLLAB_API KnownHosts {
public:
    // The remembered fingerprint, empty when there is none.
    static QByteArray fingerprintFor(const QString& host, unsigned short port);
    // Stores the fingerprint, replacing an earlier one.
    static void remember(const QString& host, unsigned short port, const QByteArray& fingerprint);
    static void forget(const QString& host, unsigned short port);
};

} // namespace orvane::collab
