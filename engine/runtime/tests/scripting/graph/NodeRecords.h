#pragma once

// Catalogue records as tables: a node type's texts, flags and pins, each pin list as
// one line of text, checked against a stretch of the catalogue.

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
    case visual::PinHint::none:
        break;
    case visual::PinHint::key:
        text += "#key";
        break;
    case visual::PinHint::mouseButton:
        text += "#mouseButton";
        break;
    case visual::PinHint::gamepadButton:
        text += "#gamepadButton";
        break;
    case visual::PinHint::gamepadAxis:
        text += "#gamepadAxis";
        break;
    case visual::PinHint::variable:
        text += "#variable";
        break;
    case visual::PinHint::asset:
        text += "#asset";
        break;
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

struct NodeRecord {
    std::string id;
    std::string label;
    std::string category;
    std::string description;
    bool pure;
    std::string inputs; // as describePins writes them
    std::string outputs;
};

// The catalogue from position `first` on holds these records, in this order.
inline void expectNodeRecords(std::size_t first, const std::vector<NodeRecord>& records)
{
    const auto& library = visual::nodeLibrary();
    ASSERT_GE(library.size(), first + records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const NodeRecord& expected = records[i];
        const visual::NodeDef& def = library[first + i];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(def.id, expected.id);
        EXPECT_EQ(def.label, expected.label);
        EXPECT_EQ(def.category, expected.category);
        EXPECT_EQ(def.description, expected.description);
        EXPECT_FALSE(def.event);
        EXPECT_EQ(def.pure, expected.pure);
        EXPECT_EQ(describePins(def.inputs), expected.inputs);
        EXPECT_EQ(describePins(def.outputs), expected.outputs);
        EXPECT_TRUE(def.body);
    }
}

} // namespace orvane::test
