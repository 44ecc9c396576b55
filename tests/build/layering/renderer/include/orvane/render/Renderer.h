#pragma once

// The fixture renderer's front door, above its frame and passes areas.

#include <orvane/renderer/Export.h>

namespace orvane::render {

ORVANE_RENDERER_API int rendererValue();

} // namespace orvane::render
