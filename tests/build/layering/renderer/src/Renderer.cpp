/*
 * Reaches the frame only through the pass: 100 + 22 = 122.
 */
#include <orvane/passes/Pass.h>
#include <orvane/render/Renderer.h>

namespace orvane::render {

int rendererValue()
{
    return 100 + passValue();
}

} // namespace orvane::render
