/*
 * Supplies the constant 1 that layerValue() adds into its 111.
 */
#include <orvane/fixbase/Base.h>

namespace orvane::fixbase {

int baseValue()
{
    return 1;
}

} // namespace orvane::fixbase
