// The device area reaching up to its own deliverable.
#include "orvane/fixture/Fixture.h"
