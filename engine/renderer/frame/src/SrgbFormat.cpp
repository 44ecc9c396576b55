#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {

bool isSrgbFormat(gpu::Format format)
{
    return gpu::getFormatInfo(format).isSRGB;
}

} // namespace orvane::render
