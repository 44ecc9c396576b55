#pragma once

// The fixed catalogue of visual-script node types: for each its id as files store
// it, the texts the editor shows, its typed pins with their defaults, how the runtime
// runs it and its body. Built once on first use and read-only afterwards, so any
// thread may read it.
//
// Builders add the exec pins: flow and action nodes take input 0 "in", so their
// declared inputs start at 1; event and action nodes give output 0 ("exec" or
// "then"), so their declared outputs start at 1.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <orvane/script/Export.h>
#include <orvane/script/Value.h>

namespace orvane::visual {

class Exec;

// What the text of a string pin names, for editors; the runtime ignores it.
// Lower-case names: window-system headers define None as a macro.
enum class PinHint : std::uint8_t {
    none = 0,
    key = 1,
    mouseButton = 2,
    gamepadButton = 3,
    gamepadAxis = 4,
    variable = 5,
    asset = 6,
};

struct PinDef {
    std::string_view name; // unique among a node type's inputs, or its outputs
    PinType type = PinType::number;
    std::string_view label; // empty: editors show the name
    double defaultNumber = 0.0;
    std::string_view defaultText; // vec3 pins: "x,y,z"
    PinHint hint = PinHint::none;
};

struct ORVANE_SCRIPT_API NodeDef {
    std::string_view id; // "event.start"
    std::string_view label;
    std::string_view category;
    std::string_view description;
    std::vector<PinDef> inputs;
    std::vector<PinDef> outputs;
    bool event = false; // started by the runtime when its event happens
    bool pure = false;  // no exec pins; runs whenever one of its outputs is read
    std::function<void(Exec&)> body;

    // The first pin of that exact name; -1 when none.
    int inputIndex(std::string_view name) const;
    int outputIndex(std::string_view name) const;
};

// Every node type, in catalogue order; the same vector on every call.
ORVANE_SCRIPT_API const std::vector<NodeDef>& nodeLibrary();
// The type with exactly this id (case-sensitive), or null.
ORVANE_SCRIPT_API const NodeDef* findNode(std::string_view id);
// What an input holds when a file sets nothing for it.
ORVANE_SCRIPT_API Value defaultValue(const PinDef& pin);

} // namespace orvane::visual
