/*
 * Two stateless lookups from the graph's vocabulary to theme colours. A pin type goes through a
 * switch, and a category name through exact, case-sensitive comparisons. Both end in a fallback,
 * so every input gets a colour.
 */
#include "graph/GraphColors.h"

namespace orvane::editor {

QColor pinColor(visual::PinType type)
{
    switch (type) {
    case visual::PinType::exec:
        return app::theme::colour::kPinExec;
    case visual::PinType::number:
        return app::theme::colour::kPinNumber;
    case visual::PinType::boolean:
        return app::theme::colour::kPinBoolean;
    case visual::PinType::vec3:
        return app::theme::colour::kPinVector;
    case visual::PinType::string:
        return app::theme::colour::kPinText;
    case visual::PinType::entity:
        return app::theme::colour::kPinEntity;
    case visual::PinType::any:
        return app::theme::colour::kPinAny;
    }
    // The switch has no default case, so a compiler can point out a PinType that lacks a colour; a
    // value outside the enumerators gets the colour of any.
    return app::theme::colour::kPinAny;
}

QColor categoryColor(std::string_view category)
{
    if (category == "Events") {
        return app::theme::colour::kNodeEvent;
    }
    if (category == "Flow") {
        return app::theme::colour::kNodeFlow;
    }
    if (category == "Variables") {
        return app::theme::colour::kNodeVariable;
    }
    // Several categories share one colour here, so a header's colour does not identify its
    // category.
    if (category == "Math" || category == "Logic" || category == "Vector" || category == "Text") {
        return app::theme::colour::kNodeMath;
    }
    if (category == "Entity" || category == "Physics" || category == "Character") {
        return app::theme::colour::kNodeEntity;
    }
    if (category == "Input") {
        return app::theme::colour::kNodeInput;
    }
    if (category == "HUD" || category == "Debug") {
        return app::theme::colour::kNodeScreen;
    }
    // Any name not matched above ends here, "math" in lower case included.
    return app::theme::colour::kNodeOther;
}

} // namespace orvane::editor
