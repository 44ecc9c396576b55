/*
 * Adds the frame area's 2 to its own 20, giving 22.
 */
#include <orvane/frame/Frame.h>
#include <orvane/passes/Pass.h>

namespace orvane::render {

int passValue()
{
    return 20 + frameValue();
}

} // namespace orvane::render
