/*
 * Joins two lower libraries in one sum: 100 + 10 from the device + 1 from the base = 111.
 */
#include <orvane/fixbase/Base.h>
#include <orvane/fixdevice/Device.h>
#include <orvane/fixlayer/Layer.h>

namespace orvane::fixlayer {

int layerValue()
{
    return 100 + fixdevice::deviceValue() + fixbase::baseValue();
}

} // namespace orvane::fixlayer
