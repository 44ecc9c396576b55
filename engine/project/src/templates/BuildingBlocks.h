#pragma once

// The pieces the starter scenes are made of: entities with a transform, the sun,
// the main camera, the ground, mesh entities and static boxes. Each creates its
// entity with a fresh identifier at the end of its parent's children (or of the
// roots) and returns it.

#include <string_view>

#include <glm/vec3.hpp>

#include <orvane/assets/MeshPrimitive.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane::templates {

// A local transform; rotations are Euler angles in degrees.
struct Placement {
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::vec3 rotation{0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
};

// A surface of a mesh renderer; the other fields keep their defaults.
struct Surface {
    MeshPrimitive mesh = MeshPrimitive::Cube;
    glm::vec3 color{0.8f, 0.8f, 0.8f};
    float metallic = 0.0f;
    float roughness = 0.5f;
};

// An entity with only the built-in components and this transform.
Entity addEntity(Scene& scene, std::string_view name, const Placement& placement = {}, Entity parent = nullEntity);

// "Sun": a warm directional light, root.
Entity addSun(Scene& scene);

// "Main Camera": a primary camera with the default lens, root.
Entity addCamera(Scene& scene, glm::vec3 position, glm::vec3 rotation);

// "Ground": a grid-patterned plane of size x size metres with a thin static box
// collider just below its surface, root.
Entity addGround(Scene& scene, float size);

// Adds a mesh renderer with this surface to an existing entity.
void addMesh(Scene& scene, Entity entity, const Surface& surface);

// An entity with a mesh renderer.
Entity addMeshEntity(Scene& scene, std::string_view name, const Surface& surface, const Placement& placement,
                     Entity parent = nullEntity);

// A root cube with roughness 0.7 and a unit box collider, without a rigid body.
Entity addStaticBox(Scene& scene, std::string_view name, glm::vec3 position, glm::vec3 scale, glm::vec3 color);

} // namespace orvane::templates
