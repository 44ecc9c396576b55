#pragma once

// Catalogue pins as one line of text each, so record tests can list a node type's
// pins as the catalogue must hold them.

#include <string>
#include <vector>

#include <orvane/script/NodeCatalogue.h>

namespace orvane::test {

// A pin as "name:type", then "=default" (numbers and bools always, texts when not
// empty), "#hint" and "'label'" when set.
inline std::string describePin(const visual::PinDef& pin)
{
    std::string text = std::string(pin.name) + ":" + std::string(visual::pinTypeName(pin.type));
    if (pin.type == visual::PinType::number) {
        text += "=" + visual::formatNumber(pin.defaultNumber);
    } else if (pin.type == visual::PinType::boolean) {
        text += pin.defaultNumber != 0.0 ? "=true" : "=false";
    } else if (!pin.defaultText.empty()) {
        text += "=" + std::string(pin.defaultText);
    }
    switch (pin.hint) {
    case visual::PinHint::none: break;
    case visual::PinHint::key: text += "#key"; break;
    case visual::PinHint::mouseButton: text += "#mouseButton"; break;
    case visual::PinHint::gamepadButton: text += "#gamepadButton"; break;
    case visual::PinHint::gamepadAxis: text += "#gamepadAxis"; break;
    case visual::PinHint::variable: text += "#variable"; break;
    case visual::PinHint::asset: text += "#asset"; break;
    }
    if (!pin.label.empty()) {
        text += "'" + std::string(pin.label) + "'";
    }
    return text;
}

inline std::string describePins(const std::vector<visual::PinDef>& pins)
{
    std::string text;
    for (const visual::PinDef& pin : pins) {
        text += (text.empty() ? "" : " ") + describePin(pin);
    }
    return text;
}

} // namespace orvane::test
