// "Basic Scene": ground, three primitives and a fill light.

#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "templates/BuildingBlocks.h"
#include "templates/TemplateRecipes.h"

namespace orvane::templates {

// Expects a scene without these entities, as each call adds a full new set.
void buildBasicScene(Scene& scene)
{
    addSun(scene);
    addCamera(scene, {0.0f, 2.5f, 7.0f}, {-15.0f, 0.0f, 0.0f});
    addGround(scene, 1000.0f);

    // Carries no mesh and serves as the parent of the three shapes, so it has to exist before
    // them.
    const Entity props = addEntity(scene, "Props");
    const Entity cube = addMeshEntity(
        scene, "Cube",
        {.mesh = MeshPrimitive::Cube, .color = {0.85f, 0.25f, 0.18f}, .metallic = 0.0f, .roughness = 0.4f},
        {.position = {-1.8f, 0.5f, 0.0f}, .rotation = {0.0f, 25.0f, 0.0f}}, props);
    // Only the cube gets a rotator, which is why its handle alone is kept.
    scene.registry().emplace<RotatorComponent>(cube);
    // Here and for the cylinder, y is half the vertical scale (0.75 for 1.5, 0.6 for 1.2), which
    // rests a centred shape of unit height on the ground at y = 0.
    addMeshEntity(scene, "Sphere",
                  {.mesh = MeshPrimitive::Sphere, .color = {0.95f, 0.78f, 0.35f}, .metallic = 1.0f, .roughness = 0.25f},
                  {.position = {0.0f, 0.75f, 0.0f}, .scale = {1.5f, 1.5f, 1.5f}}, props);
    addMeshEntity(scene, "Cylinder",
                  {.mesh = MeshPrimitive::Cylinder, .color = {0.2f, 0.45f, 0.85f}, .metallic = 0.0f, .roughness = 0.6f},
                  {.position = {1.8f, 0.6f, 0.0f}, .scale = {1.0f, 1.2f, 1.0f}}, props);

    const Entity fill = addEntity(scene, "Fill Light", {.position = {2.5f, 2.0f, 2.5f}});
    LightComponent& light = scene.registry().emplace<LightComponent>(fill);
    light.type = LightType::Point;
    light.color = {0.4f, 0.6f, 1.0f};
    light.intensity = 12.0f;
    // Reaches all three shapes: the cube, the farthest, has its centre about 5.2 units from the
    // light.
    light.range = 8.0f;
}

} // namespace orvane::templates
