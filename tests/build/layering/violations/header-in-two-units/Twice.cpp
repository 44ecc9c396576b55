/*
 * Defines orvane::serviceValue() a second time, returning 8 where the services' own returns 7.
 */
#include <orvane/runtime/Service.h>

namespace orvane {

int serviceValue()
{
    return 8;
}

} // namespace orvane
