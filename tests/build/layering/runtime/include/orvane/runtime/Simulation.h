#pragma once

// The runtime's front door, above the scripting and the services.

#include <orvane/runtime/Export.h>

namespace orvane {

ORVANE_RUNTIME_API int simulationValue();

} // namespace orvane
