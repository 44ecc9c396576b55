// Calls into the deliverable and both of its areas through the one shared library.
#include <orvane/fixdevice/Device.h>
#include <orvane/fixlayer/Layer.h>
#include <orvane/fixture/Fixture.h>

int main()
{
    const bool ok = orvane::fixdevice::deviceValue() == 10 && orvane::fixlayer::layerValue() == 111
        && orvane::fixture::fixtureValue() == 1111;
    return ok ? 0 : 1;
}
