/*
 * Adds the third-party library's 5 to its own 5, giving 10.
 */
#include <fixthird/Third.h>
#include <orvane/fixdevice/Device.h>

namespace orvane::fixdevice {

int deviceValue()
{
    return 5 + fixthird::thirdValue();
}

} // namespace orvane::fixdevice
