/*
 * Counts the service twice, directly and through the runner: 3000 + 207 + 7 = 3214.
 */
#include <orvane/runtime/Service.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/script/Runner.h>

namespace orvane {

int simulationValue()
{
    return 3000 + script::runnerValue() + serviceValue();
}

} // namespace orvane
