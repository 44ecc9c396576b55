#pragma once

// The built-in meshes (cube, sphere, plane, cylinder) as a stable enumeration that
// component fields store by value, and their names. Never fails: an unknown value
// is named "Unknown".

#include <cstdint>
#include <string_view>

#include <orvane/assets/Export.h>

namespace orvane {

// The built-in meshes. Component fields store the numeric value, so the values
// never change.
enum class MeshPrimitive : std::int32_t {
    Cube = 0,
    Sphere = 1,
    Plane = 2,
    Cylinder = 3,
};

// "Cube", "Sphere", "Plane", "Cylinder"; "Unknown" for any other value.
ORVANE_ASSETS_API std::string_view toString(MeshPrimitive primitive);

} // namespace orvane
