#pragma once

// The body parts a RagdollComponent makes of a skinned model's bones: which bone
// entities become parts, how they hang together, and the capsule or sphere and mass
// of each. The physics world builds its ragdolls from this; editors and debug views
// can draw the same parts.
//
// Bones are the descendants of the ragdoll entity (not the entity itself) that have a
// ModelNodeComponent and neither a MeshRendererComponent nor a SkinComponent. They are
// found depth first in child order, parents before children, so a part's parent part
// always comes earlier. Each part is a capsule along its bone (towards the mean of its
// child parts, or away from its parent part for a leaf), or a sphere when the bone is
// too short for one; the total mass (at least 0.1 kg) is shared evenly. Poses are the
// bones' world poses at the time of the call; non-finite transforms or masses are
// passed through (check them before building). Reads the scene without changing it;
// the walk is iterative, so deep hierarchies are fine. Not thread-safe against
// changes of the scene.

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <orvane/runtime/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct RagdollPart {
    Entity entity = nullEntity;
    int parent = -1; // index of the nearest ancestor part; -1 for none
    glm::vec3 position{0.0f, 0.0f, 0.0f}; // bone's world pose
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; // unit, world space, from the bone's origin
    float length = 0.0f;
    float radius = 0.02f;     // within [0.02, 0.15]
    float halfHeight = 0.0f;  // half the capsule's cylinder, centred at length / 2; 0 for a sphere
    float mass = 0.0f;        // kilograms
};

ORVANE_RUNTIME_API std::vector<RagdollPart> ragdollParts(const Scene& scene, Entity root, float totalMass);

} // namespace orvane
