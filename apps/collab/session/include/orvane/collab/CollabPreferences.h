#pragma once

// What a user typed for live sessions, offered again next time: the display name,
// the port to host on, the public address under which the host is reachable from
// outside its network, and the addresses recently joined (most recent first). Kept in
// the application's Qt settings under "collab/name", "collab/port",
// "collab/publicAddress" and "collab/recentAddresses". The session password is never
// stored.
//
// A value is a snapshot: load() copies the stored state and changes stay in the value
// until save(). Nothing fails: missing keys and unusable values (a port outside 1 to
// 65535) fall back to the defaults. Main thread; each call opens its own settings
// object.

#include <cstdint>

#include <QString>
#include <QStringList>

#include <orvane/collab/Address.h>
#include <orvane/collab/Export.h>

namespace orvane::collab {

struct ORVANE_COLLAB_API CollabPreferences {
    static constexpr int kMaxRecentAddresses = 8;

    QString name;
    std::uint16_t port = kDefaultSessionPort;
    QString publicAddress;        // normalised host:port[#fingerprint], or empty
    QStringList recentAddresses;  // formatted addresses

    // The name defaults to the environment's USER, else USERNAME, and always passes
    // sanitizeName; empty when no name was given, so each side of a session names
    // itself as it goes unnamed (a guest, the host). The recent list is loaded whole,
    // however long.
    static CollabPreferences load();
    // Writes all four keys.
    void save() const;
    // Moves or puts the address first (exact comparison) and keeps at most
    // kMaxRecentAddresses entries.
    void rememberAddress(const QString& address);
};

} // namespace orvane::collab
