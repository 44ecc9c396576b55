#pragma once

// Qt's system random generator (the operating system's cryptographic source), which
// cannot fail, drawn in 32-bit words: session keys, datagram nonces, certificate
// serials and the host's key generation use it.

#include <cstddef>
#include <cstdint>

namespace orvane::collab {

// Fills `count` bytes, drawing whole words and dropping the surplus of the last one.
void fillSystemRandom(std::uint8_t* out, std::size_t count);

} // namespace orvane::collab
