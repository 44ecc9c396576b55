/*
 * Supplies the constant 6 that the panel adds to its width.
 */
#include <orvane/collab/Session.h>

namespace orvane::collab {

int sessionValue()
{
    return 6;
}

} // namespace orvane::collab
