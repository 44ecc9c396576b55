#pragma once

// The fixture renderer's frame area: what every pass shares.

#include <orvane/frame/Export.h>

namespace orvane::render {

ORVANE_FRAME_API int frameValue();

} // namespace orvane::render
