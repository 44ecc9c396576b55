// A service reaching up to the front door that shares its prefix.
#include <orvane/runtime/Simulation.h>
