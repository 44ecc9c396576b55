#pragma once

// Poses between world matrices and entities' local transforms, for the services that
// move entities in world space (physics, navigation) and write the result back:
// splitting a world matrix into position, rotation and scale, and setting an
// entity's world pose under its parent.
//
// Pure functions on values; the caller checks that matrices are finite (the core's
// isFinite) before relying on the result. Safe from any thread for values it owns.

#include <optional>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct TransformComponent;

struct WorldPose {
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
};

// Translation column, the lengths of the three axis columns as scale, and the
// rotation of the normalised axes (identity when that degenerates).
ORVANE_SCENE_API WorldPose decomposeTransform(const glm::mat4& matrix);

// The world matrix of the entity's parent, computed now; none for a root.
ORVANE_SCENE_API std::optional<glm::mat4> parentWorldMatrix(const Scene& scene, Entity entity);

// Sets a local transform so that its entity sits at a world position, and turns to a
// world rotation when one is given, under a parent with the world matrix
// `parentWorld` (none: the entity is a root and the values are written as they are).
// The scale stays, and so does the rotation when none is given.
ORVANE_SCENE_API void setWorldPose(TransformComponent& transform, const std::optional<glm::mat4>& parentWorld,
                                   const glm::vec3& position, const std::optional<glm::quat>& rotation = std::nullopt);

} // namespace orvane
