/*
 * Adds the service's 7 to its own 200, giving 207.
 */
#include <orvane/runtime/Service.h>
#include <orvane/script/Runner.h>

namespace orvane::script {

int runnerValue()
{
    return 200 + serviceValue();
}

} // namespace orvane::script
