#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// A variable keeps the type it holds: a stored value is converted to it, except
// that an entity variable takes whatever it is given.
Value convertedForVariable(const Value& current, Value incoming)
{
    switch (current.type) {
    case PinType::number:
        return Value::ofNumber(incoming.asNumber());
    case PinType::boolean:
        return Value::ofBool(incoming.asBool());
    case PinType::vec3:
        return Value::ofVec3(incoming.asVec3());
    case PinType::string:
        return Value::ofString(incoming.asString());
    default:
        return incoming;
    }
}

void runGetVariable(Exec& exec)
{
    exec.outCopy(0, exec.variable(0));
}

// Any value into a variable of any type, through a converted copy.
// Takes the value by reference, so that the fast path of runSetVariable builds none.
[[gnu::noinline]] void setVariableConverted(Exec& exec, Value& variable, const Value& incoming)
{
    variable = convertedForVariable(variable, incoming);
    exec.out(1, variable);
}

// A name that comes from a link is looked up on every run.
[[gnu::noinline]] void setVariableNamedByLink(Exec& exec)
{
    const Value incoming = exec.in(2);
    setVariableConverted(exec, exec.variable(1), incoming);
}

void runSetVariable(Exec& exec)
{
    // The value is read before the name, which may run a pure node of its own. With
    // a stored name, a number, bool or vector variable takes the value converted in
    // place, without a temporary.
    if (exec.linked(1)) {
        setVariableNamedByLink(exec);
        return;
    }
    const Value& incoming = exec.read(2);
    Value& variable = exec.variable(1);
    switch (variable.type) {
    case PinType::number: {
        const double number = incoming.type == PinType::number ? incoming.number : incoming.asNumber();
        variable.setNumber(number);
        exec.outNumber(1, number);
        return;
    }
    case PinType::boolean: {
        const bool flag = incoming.asBool();
        variable.setBool(flag);
        exec.outBool(1, flag);
        return;
    }
    case PinType::vec3: {
        const script::Vec3 vec = incoming.type == PinType::vec3 ? incoming.vec : incoming.asVec3();
        variable.setVec3(vec);
        exec.outVec3(1, vec);
        return;
    }
    default:
        setVariableConverted(exec, variable, incoming);
        return;
    }
}

void runAddToVariable(Exec& exec)
{
    Value& variable = exec.variable(1);
    const double amount = exec.number(2);
    const double sum = variable.asNumber() + amount;
    variable.setNumber(sum);
    exec.outNumber(1, sum);
}

} // namespace

void appendVariableNodes(std::vector<NodeDef>& library)
{
    library.push_back(pureNode("var.get", "Get Variable", "Variables", "Reads a graph variable.",
                               {stringPin("name", {}, PinHint::variable)}, {anyPin("value")}, runGetVariable));
    library.push_back(action("var.set", "Set Variable", "Variables", "Writes a graph variable.",
                             {stringPin("name", {}, PinHint::variable), anyPin("value")}, {anyPin("value")},
                             runSetVariable));
    library.push_back(action("var.add", "Add To Variable", "Variables", "Adds a number to a number variable.",
                             {stringPin("name", {}, PinHint::variable), numberPin("amount", 1.0)}, {numberPin("value")},
                             runAddToVariable));
}

} // namespace orvane::visual
