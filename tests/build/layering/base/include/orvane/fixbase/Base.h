#pragma once

// The fixture's lowest library.

#include <orvane/fixbase/Export.h>

namespace orvane::fixbase {

ORVANE_FIXBASE_API int baseValue();

} // namespace orvane::fixbase
