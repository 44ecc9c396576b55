#pragma once

// Foliage placement: the seeded scatter of a FoliageComponent's instances around its
// entity, standing on the scene's terrains when asked to, and the key that tells the
// renderer when a cached instance list is stale.
//
// Placement: `count` tries (clamped to [0, kMaxFoliageTries]), each a point in the
// square of half-width `radius` around the entity's world position, a turn about +Y
// (when `randomRotation`) and a uniform scale between `minScale` and `maxScale`
// (either order). With `onTerrain` and at least one terrain in the scene, a try over
// ground steeper than `maxSlope` (degrees, clamped to [0, 90]) yields nothing, and the
// others stand on the highest ground; points off every terrain keep the entity's
// height. The entity's own rotation and scale are not applied. Equal inputs always
// give equal lists.
//
// The entity must carry a FoliageComponent; an entity without one gives no
// instances and key 0. Reads the scene without changing it; safe from any thread as
// long as nobody changes the scene meanwhile.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/mat4x4.hpp>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

inline constexpr std::int32_t kMaxFoliageTries = 200'000;

// World matrices of the instances, in try order (at most `count`).
ORVANE_SCENE_API std::vector<glm::mat4> foliageInstances(const Scene& scene, Entity entity,
                                                         const std::filesystem::path& projectRoot);

// Changes whenever foliageInstances would give a different list: the placement
// fields, the entity's world matrix and, with `onTerrain`, every terrain's key and
// world matrix. Mesh, material and colour do not enter it.
ORVANE_SCENE_API std::uint64_t foliageKey(const Scene& scene, Entity entity, const std::filesystem::path& projectRoot);

} // namespace orvane
