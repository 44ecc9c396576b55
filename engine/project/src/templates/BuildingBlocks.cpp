/*
 * Builds the entities that the template scenes are put together from. All of them start in
 * addEntity, which creates the entity and fills in its transform; the other functions then add
 * light, camera, mesh or collider components to the handle it returns. The scene owns the result,
 * and callers use the handle to add more components or as a parent.
 */
#include "templates/BuildingBlocks.h"

#include <orvane/core/Uuid.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::templates {

Entity addEntity(Scene& scene, std::string_view name, const Placement& placement, Entity parent)
{
    const Entity entity = scene.createEntity(name, Uuid::generate(), parent);
    // Fetched rather than added, because createEntity has already given the entity its transform.
    TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
    transform.position = placement.position;
    transform.rotation = placement.rotation;
    transform.scale = placement.scale;
    return entity;
}

Entity addSun(Scene& scene)
{
    const Entity sun = addEntity(scene, "Sun", {.position = {0.0f, 10.0f, 0.0f}, .rotation = {-38.0f, 40.0f, 0.0f}});
    LightComponent& light = scene.registry().emplace<LightComponent>(sun);
    light.type = LightType::Directional;
    light.color = {1.0f, 0.93f, 0.84f};
    light.intensity = 3.6f;
    return sun;
}

Entity addCamera(Scene& scene, glm::vec3 position, glm::vec3 rotation)
{
    const Entity camera = addEntity(scene, "Main Camera", {.position = position, .rotation = rotation});
    scene.registry().emplace<CameraComponent>(camera);
    return camera;
}

Entity addGround(Scene& scene, float size)
{
    const Entity ground = addEntity(scene, "Ground", {.scale = {size, 1.0f, size}});
    addMesh(scene, ground,
            {.mesh = MeshPrimitive::Plane, .color = {0.42f, 0.42f, 0.43f}, .metallic = 0.0f, .roughness = 0.85f});
    // Surface has no pattern member, so the pattern is set on the component itself, which exists
    // only once addMesh has run.
    scene.registry().get<MeshRendererComponent>(ground).pattern = SurfacePattern::Grid;
    ColliderComponent& collider = scene.registry().emplace<ColliderComponent>(ground);
    collider.shape = ColliderShape::Box;
    // The box is 0.02 thick and its centre lies 0.01 below the origin, so its top is at -0.01 +
    // 0.01 = 0, level with the plane. The vertical scale of 1 keeps these numbers true for any
    // ground size.
    collider.size = {1.0f, 0.02f, 1.0f};
    collider.offset = {0.0f, -0.01f, 0.0f};
    return ground;
}

void addMesh(Scene& scene, Entity entity, const Surface& surface)
{
    // Adds the component, so it is meant for an entity that has no mesh yet; addGround and
    // addMeshEntity call it once on a new one.
    MeshRendererComponent& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
    mesh.mesh = surface.mesh;
    mesh.baseColor = surface.color;
    mesh.metallic = surface.metallic;
    mesh.roughness = surface.roughness;
}

Entity addMeshEntity(Scene& scene, std::string_view name, const Surface& surface, const Placement& placement,
                     Entity parent)
{
    const Entity entity = addEntity(scene, name, placement, parent);
    addMesh(scene, entity, surface);
    return entity;
}

Entity addStaticBox(Scene& scene, std::string_view name, glm::vec3 position, glm::vec3 scale, glm::vec3 color)
{
    const Entity box =
        addMeshEntity(scene, name, {.mesh = MeshPrimitive::Cube, .color = color, .metallic = 0.0f, .roughness = 0.7f},
                      {.position = position, .scale = scale});
    // The collider keeps its default shape and size, unlike the ground's, so a change to those
    // defaults changes every static box.
    scene.registry().emplace<ColliderComponent>(box);
    return box;
}

} // namespace orvane::templates
