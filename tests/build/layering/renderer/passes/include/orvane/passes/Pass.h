#pragma once

// The fixture renderer's pass, built on the frame area.

#include <orvane/passes/Export.h>

namespace orvane::render {

ORVANE_PASSES_API int passValue();

} // namespace orvane::render
