/*
 * Sizes a collider from what a renderer shows: the given bounds for a mesh asset, fixed dimensions
 * for a built-in shape.
 */
#include <orvane/scene/ColliderFit.h>

#include <glm/common.hpp>

#include <orvane/assets/Aabb.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>

namespace orvane {
namespace {

// A flat mesh still gets a collider with some thickness.
constexpr float kMinBoxSide = 0.01f;

} // namespace

void fitColliderToMesh(ColliderComponent& collider, const MeshRendererComponent& renderer, const Aabb* bounds)
{
    // Reset first, since the cube, cylinder and sphere cases set no offset and would keep that of
    // an earlier fit.
    collider.offset = glm::vec3(0.0f);
    if (!renderer.meshAsset.empty()) {
        if (bounds != nullptr) {
            collider.shape = ColliderShape::Box;
            collider.size = glm::max(bounds->max - bounds->min, glm::vec3(kMinBoxSide));
            collider.offset = (bounds->min + bounds->max) * 0.5f;
        }
        // An asset without bounds leaves shape and size as they were; the built-in shape is not
        // consulted.
        return;
    }
    switch (renderer.mesh) {
    case MeshPrimitive::Cube:
    case MeshPrimitive::Cylinder:
        collider.shape = ColliderShape::Box;
        collider.size = glm::vec3(1.0f);
        break;
    case MeshPrimitive::Sphere:
        collider.shape = ColliderShape::Sphere;
        collider.radius = 0.5f;
        break;
    case MeshPrimitive::Plane:
        collider.shape = ColliderShape::Box;
        // Centred at -0.01, the 0.02 thick box spans y from -0.02 to 0, so its top lies on the
        // plane.
        collider.size = glm::vec3(1.0f, 0.02f, 1.0f);
        collider.offset = glm::vec3(0.0f, -0.01f, 0.0f);
        break;
    }
}

} // namespace orvane
