#pragma once

// Names the scene library's main types without defining them, for headers that only
// pass them by pointer or reference (render passes, editor panels). Include the
// type's own header where its members are used. Declarations only: nothing to fail,
// nothing shared.

#include <cstdint>

namespace orvane {

class Scene;
class Registry;
enum class Entity : std::uint32_t;

class ComponentRegistry;
struct ComponentDesc;
struct FieldDesc;

} // namespace orvane
