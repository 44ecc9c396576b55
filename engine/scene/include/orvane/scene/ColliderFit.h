#pragma once

// Fits a collider to what a mesh renderer shows, as the editor does when a collider
// is added to an entity with a mesh: a box or sphere matching a built-in primitive,
// or a box around a mesh asset's local bounds. Only shape, size, radius and offset
// change; height, trigger flag and the rest stay. A primitive value outside the
// enumeration, and a mesh asset without bounds, only reset the offset. Pure; no
// failures.

#include <orvane/assets/Fwd.h>
#include <orvane/scene/Export.h>

namespace orvane {

struct ColliderComponent;
struct MeshRendererComponent;

// bounds: the mesh asset's local bounds, or null when they are not known.
ORVANE_SCENE_API void fitColliderToMesh(ColliderComponent& collider, const MeshRendererComponent& renderer,
                                        const Aabb* bounds);

} // namespace orvane
