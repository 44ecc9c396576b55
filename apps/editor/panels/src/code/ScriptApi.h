#pragma once

// The scripting interface that code completion offers in a C++ behaviour: one
// constant table compiled into the library, grouped by the context a row is offered
// in. Names are matched and inserted; signatures and docs are shown in the popup.

#include <cstdint>
#include <span>

#include <orvane/panels/Export.h>

namespace orvane::editor {

struct ScriptApiEntry {
    enum class Scope : std::int32_t {
        Behaviour = 0,   // functions of the behaviour base class, called unqualified
        Type = 1,        // types, constants and the registration macro
        Key = 2,         // after "Key::"
        MouseButton = 3, // after "MouseButton::"
        Member = 4,      // after "." or "->": fields and methods of Vec3 and RayHit
    };
    Scope scope;
    const char* name;      // ASCII
    const char* signature; // UTF-8
    const char* doc;       // UTF-8, possibly empty
};

// The whole table, the same storage on every call.
ORVANE_PANELS_API std::span<const ScriptApiEntry> scriptApi();

} // namespace orvane::editor
