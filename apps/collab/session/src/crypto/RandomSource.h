#pragma once

// Where the elliptic-curve key generation and signing draw their random bytes: one
// process-wide, replaceable function that fills a given number of bytes and returns 1
// on success or 0 on failure. Its initial value is systemRandomBytes. Session keys
// and datagram nonces do not go through it: their callers draw from the system
// generator directly.
//
// The setting is one unguarded value: set and use it on the main thread only.

#include <cstddef>
#include <cstdint>

#include <orvane/collab/Export.h>

namespace orvane::collab {

using RandomSource = int (*)(std::uint8_t* destination, std::size_t count);

// The operating system's cryptographic random generator: 1 with the bytes filled,
// 0 when the generator fails.
ORVANE_COLLAB_API int systemRandomBytes(std::uint8_t* destination, std::size_t count);

// Replaces the source in use; a null source restores systemRandomBytes.
ORVANE_COLLAB_API void setRandomSource(RandomSource source);

} // namespace orvane::collab
