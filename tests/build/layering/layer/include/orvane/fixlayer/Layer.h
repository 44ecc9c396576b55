#pragma once

// The fixture's inner area built on the device area and the base library.

#include <orvane/fixlayer/Export.h>

namespace orvane::fixlayer {

ORVANE_FIXLAYER_API int layerValue();

} // namespace orvane::fixlayer
