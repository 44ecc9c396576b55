/*
 * Supplies the constant 2 on which the pass and renderer values build.
 */
#include <orvane/frame/Frame.h>

namespace orvane::render {

int frameValue()
{
    return 2;
}

} // namespace orvane::render
