#pragma once

// One host identity for every session test of the process: making one costs a key
// generation, and the tests only need a certificate the client can pin.

#include <orvane/collab/HostIdentity.h>

namespace orvane::collab::test {

inline const HostIdentity& sessionTestIdentity()
{
    static const HostIdentity identity = *createHostIdentity(QStringLiteral("Orvane session host"));
    return identity;
}

} // namespace orvane::collab::test
