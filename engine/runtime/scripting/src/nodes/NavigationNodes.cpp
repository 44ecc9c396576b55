/*
 * Steers and queries the nav agent through a single engine callback, which agentCommand calls with
 * an operation number and the graph's own entity.
 */
#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

// Navigation nodes steer the agent on the graph's own entity.
namespace {

// The `navigation` callback's operations.
constexpr int kAgentWalkTo = 1;
constexpr int kAgentStop = 2;
constexpr int kAgentMoving = 3;

// The target is read from a float array and is null for the operations that need no point. The int
// result matters only to "Is Moving", where nonzero means yes; the two actions ignore it.
int agentCommand(const Exec& exec, int op, const float* target)
{
    return ask(exec, &script::EngineApi::navigation, 0, exec.self(), op, target, nullptr, nullptr, 0);
}

void runMoveTo(Exec& exec)
{
    // The named local keeps the floats alive while the engine reads them through the pointer.
    const Floats3 target = floatsOf(exec.vec(1));
    agentCommand(exec, kAgentWalkTo, target.data());
}

} // namespace

void appendNavigationNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("nav.moveTo", "Move To (Navigation)", "AI", "Walks the Nav Agent to a point.",
                             {vec3Pin("target", "0,0,0")}, {}, runMoveTo));
    library.push_back(action("nav.stop", "Stop Moving", "AI", "Stops the Nav Agent.", {}, {},
                             [](Exec& exec) { agentCommand(exec, kAgentStop, nullptr); }));
    library.push_back(
        pureNode("nav.moving", "Is Moving", "AI", "The Nav Agent is walking a path.", {}, {boolPin("moving")},
                 [](Exec& exec) { exec.out(0, Value::ofBool(agentCommand(exec, kAgentMoving, nullptr) != 0)); }));
}

} // namespace orvane::visual
