/*
 * Reaches device and base only through the layer: 1000 + 111 = 1111.
 */
#include <orvane/fixlayer/Layer.h>
#include <orvane/fixture/Fixture.h>

namespace orvane::fixture {

int fixtureValue()
{
    return 1000 + fixlayer::layerValue();
}

} // namespace orvane::fixture
