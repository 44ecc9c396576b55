#pragma once

// Which entity lies under a point of a view: rays from a camera view, the slab test
// of a ray against a box, the local bounds of an entity's visible geometry and the
// nearest entity whose bounds a ray hits. Bounding boxes only; no triangles.
//
// Candidates are the entities with a visible mesh renderer and a world transform;
// their cached world matrices (Scene::updateWorldTransforms) place them. Mesh assets
// are only asked of the asset library, never waited for: a mesh still loading has no
// bounds yet (the request starts its load) and its entity is skipped until a later
// call. A primitive value outside the enumeration has no bounds. Nothing fails.
// Reads the scene without locking; the asset library is thread-safe.

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/Aabb.h>
#include <orvane/assets/Fwd.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct CameraView;

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f}; // unit length for rays made here
};

// The world ray through a point in normalised device coordinates (x -1 left to 1
// right, y -1 top to 1 bottom), starting on the near plane.
ORVANE_SCENE_API Ray rayFromNdc(const CameraView& view, glm::vec2 ndc);

// The distance along the ray at which it enters the box (0 from inside), or none.
// Touching a face or an edge counts as a hit.
ORVANE_SCENE_API std::optional<float> intersectRayAabb(const Ray& ray, const Aabb& box);

// The entity's box in its own space: its mesh asset's bounds once loaded, else its
// primitive's; none without a mesh renderer, for a mesh asset that is not ready or
// without an asset library, and for an unknown primitive. Visibility does not matter.
ORVANE_SCENE_API std::optional<Aabb> localBounds(const Scene& scene, Entity entity, AssetLibrary* assets);

// The candidate whose bounds (grown by 0.001) the world ray enters first, measured
// in world distance so that scaled entities compare fairly; the earlier candidate
// wins a tie. The null entity when nothing is hit.
ORVANE_SCENE_API Entity pickEntity(const Scene& scene, const Ray& ray, AssetLibrary* assets);

} // namespace orvane
