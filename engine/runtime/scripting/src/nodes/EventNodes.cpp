/*
 * Declares the event nodes and decides when they fire. Apart from On Start, each kind has a
 * function here that the runtime calls for a node; it returns whether the node fires and writes
 * any event value first, so that the nodes run by the event can read it. Events have no incoming
 * flow, so their inputs start at 0, while output 0 is the flow and values start at 1.
 */
#include <cmath>

#include <orvane/script/ScriptNames.h>

#include "nodes/EventFilters.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// "Every N Seconds" fires at most this often, whatever its input says.
constexpr double kShortestInterval = 0.001;

} // namespace

void appendEventNodes(std::vector<NodeDef>& library)
{
    library.push_back(event("event.start", "On Start", "Runs once when play begins.", {}, {}));
    library.push_back(
        event("event.update", "On Update", "Runs every simulation step.", {}, {numberPin("dt", 0.0, "delta time")}));
    library.push_back(event("event.collision", "On Collision", "This entity started touching another one.", {},
                            {entityPin("other")}));
    library.push_back(event("event.key", "On Key Pressed", "A key went down this step.",
                            {stringPin("key", "Space", PinHint::key)}, {}));
    library.push_back(event("event.action", "On Action Pressed", "An input action (Config/Input.json) was pressed.",
                            {stringPin("action", "Jump")}, {}));
    library.push_back(event("event.every", "Every N Seconds", "Runs repeatedly at a fixed interval.",
                            {numberPin("seconds", 1.0)}, {}));
    library.push_back(event("event.timeline", "On Timeline Event", "A timeline passed an event marker with this name.",
                            {stringPin("name")}, {}));
}

bool updateEventFires(GraphInstance& instance, int node)
{
    Exec(instance, node).outNumber(1, static_cast<double>(instance.deltaTime()));
    return true;
}

bool everyEventFires(GraphInstance& instance, int node)
{
    const Exec exec(instance, node);
    // The node's stored state holds the seconds gathered so far and lasts from one step to the
    // next.
    double& gathered = exec.state();
    gathered += static_cast<double>(instance.deltaTime());
    const double seconds = exec.number(0);
    // NaN fails the comparison and so takes the shortest interval too.
    const double interval = seconds >= kShortestInterval ? seconds : kShortestInterval;
    if (interval > gathered) {
        return false;
    }
    // Keeps only the remainder, so a long step fires once and leaves no backlog: with an interval
    // of 0.5 and 1.25 gathered, 0.25 stays. Subtracting one interval would leave 0.75 and fire
    // again on the next step.
    gathered = std::fmod(gathered, interval);
    return true;
}

bool keyEventFires(GraphInstance& instance, int node)
{
    const Exec exec(instance, node);
    const int key = script_names::indexOf(script_names::keys, exec.text(0));
    const script::EngineApi& api = exec.api();
    // A name that is not in the key list gives a negative index and never reaches the engine.
    return key >= 0 && api.inputEdge != nullptr && api.inputEdge(api.user, 2, key) != 0;
}

bool actionEventFires(GraphInstance& instance, int node)
{
    const Exec exec(instance, node);
    const std::string action = exec.text(0);
    const script::EngineApi& api = exec.api();
    return api.input != nullptr && api.input(api.user, 1, 0, action.c_str()) != 0.0f;
}

bool timelineEventFires(GraphInstance& instance, int node)
{
    const Exec exec(instance, node);
    const std::string name = exec.text(0);
    const script::EngineApi& api = exec.api();
    // A node without a name never fires, and the engine is not asked.
    return !name.empty() && api.timeline != nullptr &&
           api.timeline(api.user, script::kNoEntity, 4, name.c_str(), nullptr) != 0;
}

bool collisionEventFires(GraphInstance& instance, int node, std::uint64_t other)
{
    Exec(instance, node).out(1, Value::ofEntity(other));
    return true;
}

} // namespace orvane::visual
