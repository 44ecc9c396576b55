#pragma once

// Fills the engine callback table of one runner: the current version, the context as
// user data and every callback in slot order.

#include <orvane/script/EngineApi.h>

#include "runner/ScriptContext.h"

namespace orvane::script {

EngineApi engineTable(ScriptRunner::Context& context);

} // namespace orvane::script
