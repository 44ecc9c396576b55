/*
 * Assembles the node families into one list and looks up nodes by id, pins by name and the
 * starting value of a pin. The list is built at the first request and stays constant afterwards,
 * so the references and pointers handed out remain valid while the program runs normally.
 */
#include <orvane/script/NodeCatalogue.h>

#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// The families in catalogue order; files store the ids, editors list this order.
std::vector<NodeDef> buildLibrary()
{
    std::vector<NodeDef> library;
    appendEventNodes(library);
    appendFlowNodes(library);
    appendVariableNodes(library);
    appendMathNodes(library);
    appendLogicNodes(library);
    appendVectorNodes(library);
    appendTextNodes(library);
    appendEntityNodes(library);
    appendPhysicsNodes(library);
    appendCharacterNodes(library);
    appendInputNodes(library);
    appendTimeNodes(library);
    appendAudioNodes(library);
    appendAnimationNodes(library);
    appendEffectsNodes(library);
    appendRenderingNodes(library);
    appendHudNodes(library);
    appendUiNodes(library);
    appendGameNodes(library);
    appendNavigationNodes(library);
    appendTimelineNodes(library);
    appendVehicleNodes(library);
    appendDebugNodes(library);
    return library;
}

// Gives the first pin with this name, or -1 if there is none.
int pinIndex(const std::vector<PinDef>& pins, std::string_view name)
{
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

int NodeDef::inputIndex(std::string_view name) const
{
    return pinIndex(inputs, name);
}

int NodeDef::outputIndex(std::string_view name) const
{
    return pinIndex(outputs, name);
}

const std::vector<NodeDef>& nodeLibrary()
{
    // Initialising a local static is thread-safe, so simultaneous first calls still build one
    // list.
    static const std::vector<NodeDef> library = buildLibrary();
    return library;
}

// Searches the list from the front, so the first of two equal ids would win; an unknown id gives
// null.
const NodeDef* findNode(std::string_view id)
{
    for (const NodeDef& def : nodeLibrary()) {
        if (def.id == id) {
            return &def;
        }
    }
    return nullptr;
}

Value defaultValue(const PinDef& pin)
{
    switch (pin.type) {
    case PinType::boolean:
        return Value::ofBool(pin.defaultNumber != 0.0);
    case PinType::vec3:
        // The text is parsed by the string Value's own vector conversion.
        return Value::ofVec3(Value::ofString(std::string(pin.defaultText)).asVec3());
    case PinType::string:
        return Value::ofString(std::string(pin.defaultText));
    case PinType::entity:
        return Value::ofEntity(script::kNoEntity);
    default:
        // Number pins land here, and so do any and exec pins, whose factories set the number to 0.
        return Value::ofNumber(pin.defaultNumber);
    }
}

} // namespace orvane::visual
