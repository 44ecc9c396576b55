#pragma once

// Overwrites secret bytes with zeros in a way the compiler keeps.

#include <QByteArray>

#include "crypto/Sodium.h"

namespace orvane::collab {

// For arrays this code owns alone (a shared array would be copied, not wiped).
inline void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
}

} // namespace orvane::collab
