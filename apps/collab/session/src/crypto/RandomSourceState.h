#pragma once

// The random source in use, for the code that draws from it.

#include "crypto/RandomSource.h"

namespace orvane::collab {

RandomSource currentRandomSource();

} // namespace orvane::collab
