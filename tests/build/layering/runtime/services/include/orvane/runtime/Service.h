#pragma once

// A game service: the runtime's lowest floor, under the front door's prefix and
// export macro.

#include <orvane/runtime/Export.h>

namespace orvane {

ORVANE_RUNTIME_API int serviceValue();

} // namespace orvane
