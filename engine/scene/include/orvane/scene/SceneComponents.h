#pragma once

// The five components every scene entity carries from its creation: identifier,
// name, local transform, cached world matrix and place in the hierarchy. Scene
// keeps them consistent; change identifiers, names and the hierarchy through it.

#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/core/Uuid.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>

namespace orvane {

struct IdComponent {
    Uuid uuid;
};

struct NameComponent {
    std::string name;
};

// The transform relative to the parent.
struct TransformComponent {
    // Counted, so that Scene can tell whether its cached world matrices are current.
    static constexpr bool kCountsChanges = true;

    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::vec3 rotation{0.0f, 0.0f, 0.0f}; // Euler angles in degrees about X, Y and Z
    glm::vec3 scale{1.0f, 1.0f, 1.0f};

    // Translation * Rotation * Scale, the rotation being R_Y * R_X * R_Z: a point is
    // scaled, then rotated about Z, X and Y in that order, then moved.
    ORVANE_SCENE_API glm::mat4 localMatrix() const;
};

// Written only by Scene's world-transform passes, which keep a matrix whose inputs
// did not change: anything else writing it would leave a wrong matrix in place.
struct WorldTransformComponent {
    glm::mat4 matrix{1.0f};
};

struct HierarchyComponent {
    static constexpr bool kCountsChanges = true; // as TransformComponent

    Entity parent = nullEntity; // null for a root
    std::vector<Entity> children;
};

} // namespace orvane
