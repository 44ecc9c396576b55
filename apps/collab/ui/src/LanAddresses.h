#pragma once

// The IPv4 addresses under which others on the same network reach this computer: in
// the order the system reports its interfaces, those of interfaces that are up and
// running and not loopback, without loopback and link-local (169.254.0.0/16)
// addresses, each once, in dotted decimal. Empty when there is none. Queries the
// system synchronously; main thread.

#include <QStringList>

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API QStringList lanAddresses();

} // namespace orvane::collab
