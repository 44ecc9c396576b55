#pragma once

// The fixture's lowest inner area.

#include <orvane/fixdevice/Export.h>

namespace orvane::fixdevice {

ORVANE_FIXDEVICE_API int deviceValue();

} // namespace orvane::fixdevice
