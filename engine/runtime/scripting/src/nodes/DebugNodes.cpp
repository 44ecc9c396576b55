/*
 * Adds the nodes that print a message or draw a debug shape. Their bodies turn inputs into plain C
 * strings and float arrays and send them to the engine without an answer, so with a partial engine
 * table they do nothing.
 */
#include <string>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

// Debug shapes last one step; messages go to the log at info level, category "Script".
namespace {

constexpr int kLogInfo = 0;
constexpr int kDebugLine = 0;
constexpr int kDebugSphere = 2;

void runPrint(Exec& exec)
{
    // The pin takes any value, which is read as text here. The local string keeps the characters
    // alive during the call.
    const std::string message = exec.text(1);
    tell(exec, &script::EngineApi::log, kLogInfo, message.c_str());
}

void runDebugLine(Exec& exec)
{
    const Floats3 from = floatsOf(exec.vec(1));
    const Floats3 to = floatsOf(exec.vec(2));
    // The colour input has only three components, so alpha is fixed at 1: the default 1,0,0
    // becomes 1,0,0,1.
    const Floats4 rgba = rgbaOf(exec.vec(3), 1.0f);
    tell(exec, &script::EngineApi::debugDraw, kDebugLine, from.data(), to.data(), rgba.data());
}

// The engine takes the sphere's radius from the first float of the second vector.
struct DebugSpherePins {
    // These numbers follow the order of the input pins in appendDebugNodes; reordering the pins
    // there means changing them here.
    static constexpr int center = 1, radius = 2, color = 3; // after the incoming flow (0)
};

void runDebugSphere(Exec& exec)
{
    using Pin = DebugSpherePins;
    const Floats3 center = floatsOf(exec.vec(Pin::center));
    const Floats4 rgba = rgbaOf(exec.vec(Pin::color), 1.0f);
    const float radius = floatIn(exec, Pin::radius);
    const Floats3 extent{radius, radius, radius};
    tell(exec, &script::EngineApi::debugDraw, kDebugSphere, center.data(), extent.data(), rgba.data());
}

} // namespace

void appendDebugNodes(std::vector<NodeDef>& library)
{
    library.push_back(
        action("debug.log", "Print", "Debug", "Writes a message to the console.", {anyPin("message")}, {}, runPrint));
    library.push_back(action("debug.line", "Debug Line", "Debug", "Draws a line for one step.",
                             {vec3Pin("from", "0,0,0"), vec3Pin("to", "0,1,0"), vec3Pin("color", "1,0,0")}, {},
                             runDebugLine));
    library.push_back(action("debug.sphere", "Debug Sphere", "Debug", "Draws a wire sphere for one step.",
                             {vec3Pin("center", "0,0,0"), numberPin("radius", 0.5), vec3Pin("color", "0,1,0")}, {},
                             runDebugSphere));
}

} // namespace orvane::visual
