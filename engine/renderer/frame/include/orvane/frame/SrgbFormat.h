#pragma once

// Whether an output format of the rendering layer stores sRGB-encoded colour, so
// that the hardware encodes gamma on write and the output stage must not do it
// again. Stateless.

#include <orvane/frame/Export.h>
#include <orvane/gpu/Format.h>

namespace orvane::render {

// True for exactly SRGBA8_UNORM, SBGRA8_UNORM and SBGRX8_UNORM.
ORVANE_FRAME_API bool isSrgbFormat(gpu::Format format);

} // namespace orvane::render
