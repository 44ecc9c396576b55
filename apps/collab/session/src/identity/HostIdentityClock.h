#pragma once

// The host identity's operations at a given time instead of the current one, so that
// validity times and expiry can be tested on any date.

#include <expected>

#include <QDateTime>
#include <QString>

#include <orvane/collab/Export.h>
#include <orvane/collab/HostIdentity.h>

namespace orvane::collab {

ORVANE_COLLAB_API std::expected<HostIdentity, orvane::Error> createHostIdentityAt(const QString& commonName,
                                                                                  const QDateTime& now);
ORVANE_COLLAB_API std::expected<HostIdentity, orvane::Error> loadOrCreateHostIdentityAt(const QString& folder,
                                                                                        const QDateTime& now);

} // namespace orvane::collab
