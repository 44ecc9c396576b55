#pragma once

// The pin factories and node builders every node family is written with. Builders
// add the exec pins and fix the category and the flags, so pin indexes follow from
// the builder: flow and action nodes put input 0 "in" in front, event and action
// nodes put output 0 ("exec", "then") in front.

#include <functional>
#include <string_view>
#include <vector>

#include <orvane/script/GraphInstance.h>
#include <orvane/script/NodeCatalogue.h>

namespace orvane::visual {

using NodeBody = std::function<void(Exec&)>;
using Pins = std::vector<PinDef>;

PinDef execPin(std::string_view name, std::string_view label = {});
PinDef numberPin(std::string_view name, double defaultNumber = 0.0, std::string_view label = {});
PinDef boolPin(std::string_view name, bool defaultValue = false);
PinDef vec3Pin(std::string_view name, std::string_view defaultText = {});
PinDef stringPin(std::string_view name, std::string_view defaultText = {}, PinHint hint = PinHint::none);
PinDef entityPin(std::string_view name);
PinDef anyPin(std::string_view name);

NodeDef event(std::string_view id, std::string_view label, std::string_view description, Pins inputs, Pins outputs);
NodeDef flowNode(std::string_view id, std::string_view label, std::string_view description, Pins inputs, Pins outputs,
                 NodeBody body);
NodeDef action(std::string_view id, std::string_view label, std::string_view category, std::string_view description,
               Pins inputs, Pins outputs, NodeBody body);
NodeDef pureNode(std::string_view id, std::string_view label, std::string_view category, std::string_view description,
                 Pins inputs, Pins outputs, NodeBody body);

// An action's body followed by its "then" output. A named type, so that a graph
// instance can call the body directly and fire "then" itself, without std::function.
struct ThenFires {
    void (*run)(Exec&);
    void operator()(Exec& exec) const
    {
        run(exec);
        exec.fire(0);
    }
};

// Math and comparison nodes over a function known when compiling, so that their
// bodies are plain functions (see GraphInstance's direct calls).
template <auto Function>
NodeDef unaryMath(std::string_view id, std::string_view label)
{
    return pureNode(
        id, label, "Math", label, {numberPin("value")}, {numberPin("result")},
        +[](Exec& exec) { exec.outNumber(0, Function(exec.number(0))); });
}

template <auto Function>
NodeDef binaryMath(std::string_view id, std::string_view label, std::string_view description, double bDefault)
{
    return pureNode(
        id, label, "Math", description, {numberPin("a"), numberPin("b", bDefault)}, {numberPin("result")},
        +[](Exec& exec) {
                        // "b" first: with pure sources that draw or count, the order shows.
            const double b = exec.number(1);
            exec.outNumber(0, Function(exec.number(0), b));
        });
}

template <auto Function>
NodeDef compare(std::string_view id, std::string_view label)
{
    return pureNode(
        id, label, "Logic", "Compares two numbers.", {numberPin("a"), numberPin("b")}, {boolPin("result")},
        +[](Exec& exec) {
            const double b = exec.number(1);
            exec.out(0, Value::ofBool(Function(exec.number(0), b)));
        });
}

// The node families, each appended in catalogue order.
void appendEventNodes(std::vector<NodeDef>& library);
void appendFlowNodes(std::vector<NodeDef>& library);
void appendVariableNodes(std::vector<NodeDef>& library);
void appendMathNodes(std::vector<NodeDef>& library);
void appendLogicNodes(std::vector<NodeDef>& library);
void appendVectorNodes(std::vector<NodeDef>& library);
void appendTextNodes(std::vector<NodeDef>& library);
void appendEntityNodes(std::vector<NodeDef>& library);
void appendPhysicsNodes(std::vector<NodeDef>& library);
void appendCharacterNodes(std::vector<NodeDef>& library);
void appendInputNodes(std::vector<NodeDef>& library);
void appendTimeNodes(std::vector<NodeDef>& library);
void appendAudioNodes(std::vector<NodeDef>& library);
void appendAnimationNodes(std::vector<NodeDef>& library);
void appendEffectsNodes(std::vector<NodeDef>& library);
void appendRenderingNodes(std::vector<NodeDef>& library);
void appendHudNodes(std::vector<NodeDef>& library);
void appendUiNodes(std::vector<NodeDef>& library);
void appendGameNodes(std::vector<NodeDef>& library);
void appendNavigationNodes(std::vector<NodeDef>& library);
void appendTimelineNodes(std::vector<NodeDef>& library);
void appendVehicleNodes(std::vector<NodeDef>& library);
void appendDebugNodes(std::vector<NodeDef>& library);

} // namespace orvane::visual
