#include <algorithm>
#include <cstdint>
#include <limits>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// The `particles` callback's operations.
constexpr int kEmitterStop = 0;
constexpr int kEmitterStart = 1;
constexpr int kEmitterBurst = 2;

// Files may hold any count: truncated toward zero and saturated to an int (NaN 0).
// Counts below 1 are the engine's to ignore, so -1 passes on as it is.
int burstCount(double count)
{
    return static_cast<int>(std::clamp<std::int64_t>(saturatingInt64(count), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void runBurst(Exec& exec)
{
    const int count = burstCount(exec.number(2));
    ask(exec, &script::EngineApi::particles, 0, exec.entity(1), kEmitterBurst, count);
}

void runSetEmitting(Exec& exec)
{
    const bool playing = exec.flag(2);
    ask(exec, &script::EngineApi::particles, 0, exec.entity(1), playing ? kEmitterStart : kEmitterStop, 0);
}

} // namespace

void appendEffectsNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("particles.burst", "Emit Particles", "Effects", "Emits a burst of particles.",
                             {entityPin("entity"), numberPin("count", 20.0)}, {}, runBurst));
    library.push_back(action("particles.playing", "Set Particles Playing", "Effects", "Starts or stops an emitter.",
                             {entityPin("entity"), boolPin("playing", true)}, {}, runSetEmitting));
}

} // namespace orvane::visual
