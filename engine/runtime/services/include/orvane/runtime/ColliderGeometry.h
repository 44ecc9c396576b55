#pragma once

// The collision shapes that physics components stand for: what the physics world
// builds its bodies and characters from, and what editors and debug views can draw.
// Collider sizes are world units after scaling, each clamped to at least 0.001 so a
// zero scale still gives a valid (tiny) shape; negative scales count as positive.
// A shape value outside ColliderShape gives the box, the field's default.
// Pure functions: thread-safe, never fail.

#include <glm/vec3.hpp>

#include <orvane/runtime/Export.h>
#include <orvane/scene/PhysicsComponents.h>

namespace orvane {

struct ColliderGeometry {
    ColliderShape shape = ColliderShape::Box;
    glm::vec3 halfExtents{0.5f, 0.5f, 0.5f}; // box
    float convexRadius = 0.0f;                // box: edge rounding, inside the extents
    float radius = 0.0f;                      // sphere and capsule
    float halfHeight = 0.0f;                  // capsule: half the cylinder between the cap centres
    glm::vec3 offset{0.0f, 0.0f, 0.0f};       // shape centre in the entity's frame, scaled
};

// True for Box, Sphere and Capsule.
ORVANE_RUNTIME_API bool isKnownShape(ColliderShape shape);

ORVANE_RUNTIME_API ColliderGeometry colliderGeometry(const ColliderComponent& collider, const glm::vec3& worldScale);

// A character's upright capsule, its bottom at the entity's origin; characters are
// not scaled.
struct CharacterCapsule {
    float radius = 0.3f;          // at least 0.05
    float height = 1.8f;          // whole capsule, at least 2 * radius + 0.01
    float maxSlopeDegrees = 50.0f; // within [0, 89]
};

ORVANE_RUNTIME_API CharacterCapsule characterCapsule(const CharacterControllerComponent& controller);

} // namespace orvane
