// A service reaching up to the scripting built on it.
#include <orvane/script/Runner.h>
