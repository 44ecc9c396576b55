#include "graph/GraphColors.h"

namespace orvane::editor {

QColor pinColor(visual::PinType type)
{
    switch (type) {
    case visual::PinType::exec:
        return {240, 240, 240};
    case visual::PinType::number:
        return {126, 211, 33};
    case visual::PinType::boolean:
        return {224, 79, 79};
    case visual::PinType::vec3:
        return {245, 194, 66};
    case visual::PinType::string:
        return {224, 108, 214};
    case visual::PinType::entity:
        return {79, 180, 255};
    case visual::PinType::any:
        return {160, 166, 176};
    }
    return QColor(Qt::gray);
}

QColor categoryColor(std::string_view category)
{
    if (category == "Events") {
        return {176, 58, 58};
    }
    if (category == "Flow") {
        return {90, 95, 106};
    }
    if (category == "Variables") {
        return {122, 74, 168};
    }
    if (category == "Math" || category == "Logic" || category == "Vector" || category == "Text") {
        return {58, 122, 74};
    }
    if (category == "Entity" || category == "Physics" || category == "Character") {
        return {47, 95, 168};
    }
    if (category == "Input") {
        return {168, 106, 42};
    }
    if (category == "HUD" || category == "Debug") {
        return {138, 58, 122};
    }
    return {58, 106, 122};
}

} // namespace orvane::editor
