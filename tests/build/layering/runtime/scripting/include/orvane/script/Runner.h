#pragma once

// The scripting floor, built on the services.

#include <orvane/script/Export.h>

namespace orvane::script {

ORVANE_SCRIPT_API int runnerValue();

} // namespace orvane::script
