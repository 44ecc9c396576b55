#pragma once

// The fixture collaboration library's session: its lowest floor, under the front
// door's prefix and export macro.

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API int sessionValue();

} // namespace orvane::collab
