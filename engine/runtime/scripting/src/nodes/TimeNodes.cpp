/*
 * Defines two pure clock nodes without inputs: one asks the engine for the simulated time, the
 * other reads the step length from the running graph instance and needs no engine call.
 */
#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

void appendTimeNodes(std::vector<NodeDef>& library)
{
    library.push_back(
        pureNode("time.now", "Time", "Time", "Simulated seconds since Play.", {}, {numberPin("seconds")},
                 [](Exec& exec) { exec.out(0, Value::ofNumber(ask(exec, &script::EngineApi::time, 0.0))); }));
    library.push_back(
        pureNode("time.delta", "Delta Time", "Time", "Seconds of the current step.", {}, {numberPin("dt")},
                 [](Exec& exec) { exec.out(0, Value::ofNumber(static_cast<double>(exec.instance().deltaTime()))); }));
}

} // namespace orvane::visual
