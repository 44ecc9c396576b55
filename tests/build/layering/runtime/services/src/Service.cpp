/*
 * Supplies the constant 7 that runnerValue() and simulationValue() both add.
 */
#include <orvane/runtime/Service.h>

namespace orvane {

int serviceValue()
{
    return 7;
}

} // namespace orvane
