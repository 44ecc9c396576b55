#pragma once

// The interface list behind lanAddresses(), as plain records, so the filter can be
// fed any list (tests, machines with only loopback) and the dialogs and the session
// panel can be shown with chosen addresses.

#include <vector>

#include <QHostAddress>
#include <QStringList>

#include <orvane/collab/Export.h>

namespace orvane::collab {

struct InterfaceRecord {
    bool up = false;
    bool running = false;
    bool loopback = false;
    std::vector<QHostAddress> addresses; // in the order the system reports them
};

using InterfaceSource = std::vector<InterfaceRecord> (*)();

// The system's interfaces, in the order it reports them.
std::vector<InterfaceRecord> systemInterfaces();

// lanAddresses' rule over the given records.
ORVANE_COLLAB_API QStringList lanAddressesOf(const std::vector<InterfaceRecord>& interfaces);

// Replaces the system's list for lanAddresses(); nullptr restores it. Main thread.
ORVANE_COLLAB_API void setInterfaceSource(InterfaceSource source);

} // namespace orvane::collab
