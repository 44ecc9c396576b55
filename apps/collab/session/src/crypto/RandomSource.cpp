/*
 * Holds the one function pointer that P-256 key generation and signing draw their bytes through;
 * it starts at the system generator and is never null, so callers call it unchecked.
 */
#include "crypto/RandomSourceState.h"

#include <span>

#include <orvane/core/Platform.h>

namespace orvane::collab {
namespace {

RandomSource gSource = &systemRandomBytes;

} // namespace

int systemRandomBytes(std::uint8_t* destination, std::size_t count)
{
    if (count == 0) {
        return 1;
    }
    return platform::secureRandomBytes(std::as_writable_bytes(std::span(destination, count))) ? 1 : 0;
}

void setRandomSource(RandomSource source)
{
    gSource = source != nullptr ? source : &systemRandomBytes;
}

RandomSource currentRandomSource()
{
    return gSource;
}

} // namespace orvane::collab
