/*
 * Makes the pin descriptions and node definitions that the node families are written with. A pin
 * factory fills in only the default its type uses, as a number or as text, and defaultValue later
 * turns that into a Value. A node builder puts its exec pins in front of the caller's lists, then
 * sets the event and pure flags and the body. Bodies count pins in the finished lists, so changing
 * an insertion here shifts the indexes they use.
 */
#include "nodes/NodeBuilders.h"

#include <utility>

namespace orvane::visual {

PinDef execPin(std::string_view name, std::string_view label)
{
    return PinDef{name, PinType::exec, label, 0.0, {}, PinHint::none};
}

PinDef numberPin(std::string_view name, double defaultNumber, std::string_view label)
{
    return PinDef{name, PinType::number, label, defaultNumber, {}, PinHint::none};
}

PinDef boolPin(std::string_view name, bool defaultValue)
{
    // Booleans share the numeric default field, as 1.0 or 0.0.
    return PinDef{name, PinType::boolean, {}, defaultValue ? 1.0 : 0.0, {}, PinHint::none};
}

PinDef vec3Pin(std::string_view name, std::string_view defaultText)
{
    // The default stays text such as "1,1,1" until defaultValue parses it.
    return PinDef{name, PinType::vec3, {}, 0.0, defaultText, PinHint::none};
}

PinDef stringPin(std::string_view name, std::string_view defaultText, PinHint hint)
{
    return PinDef{name, PinType::string, {}, 0.0, defaultText, hint};
}

PinDef entityPin(std::string_view name)
{
    return PinDef{name, PinType::entity, {}, 0.0, {}, PinHint::none};
}

PinDef anyPin(std::string_view name)
{
    return PinDef{name, PinType::any, {}, 0.0, {}, PinHint::none};
}

namespace {

// Most bodies are plain functions, called directly rather than through a second
// std::function on every run.
NodeBody thenFires(NodeBody body)
{
    // target gives a pointer only if the std::function holds exactly this function pointer type. A
    // lambda passed without a leading + does not match and takes the wrapper below.
    if (const auto* function = body.target<void (*)(Exec&)>()) {
        return ThenFires{*function};
    }
    return [body = std::move(body)](Exec& exec) {
        body(exec);
        exec.fire(0);
    };
}

} // namespace

NodeDef event(std::string_view id, std::string_view label, std::string_view description, Pins inputs, Pins outputs)
{
    outputs.insert(outputs.begin(), execPin("exec", " "));
    // The body is empty, so running it fires nothing.
    return NodeDef{id, label, "Events", description, std::move(inputs), std::move(outputs), true, false, [](Exec&) {}};
}

// Unlike action, this leaves the outputs and the body as given, so a body must fire its own exec
// outputs.
NodeDef flowNode(std::string_view id, std::string_view label, std::string_view description, Pins inputs, Pins outputs,
                 NodeBody body)
{
    inputs.insert(inputs.begin(), execPin("in"));
    return NodeDef{id,    label, "Flow",         description, std::move(inputs), std::move(outputs),
                   false, false, std::move(body)};
}

NodeDef action(std::string_view id, std::string_view label, std::string_view category, std::string_view description,
               Pins inputs, Pins outputs, NodeBody body)
{
    inputs.insert(inputs.begin(), execPin("in"));
    outputs.insert(outputs.begin(), execPin("then"));
    // "then" fires after the body has returned, so a body that leaves early still lets the graph
    // continue.
    return NodeDef{id,
                   label,
                   category,
                   description,
                   std::move(inputs),
                   std::move(outputs),
                   false,
                   false,
                   thenFires(std::move(body))};
}

NodeDef pureNode(std::string_view id, std::string_view label, std::string_view category, std::string_view description,
                 Pins inputs, Pins outputs, NodeBody body)
{
    return NodeDef{id,    label, category,       description, std::move(inputs), std::move(outputs),
                   false, true,  std::move(body)};
}

} // namespace orvane::visual
