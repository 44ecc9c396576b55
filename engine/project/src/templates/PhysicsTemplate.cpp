// "Physics Playground": a crossed tower of crates, falling balls and a kinematic
// paddle that spins through them.

#include <fmt/format.h>

#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>

#include "templates/BuildingBlocks.h"
#include "templates/TemplateRecipes.h"

namespace orvane::templates {
namespace {

// Stacks twelve unit crates, two to a level, under one group entity. The group keeps the default
// placement, so the crates' local positions are also their world positions.
void addCrates(Scene& scene)
{
    const Entity tower = addEntity(scene, "Crate Tower");
    for (int level = 0; level < 6; ++level) {
        for (int index = 0; index < 2; ++index) {
            // A small gap between the two crates of a level; levels alternate their
            // direction so the tower interlocks.
            const float offset = (static_cast<float>(index) - 0.5f) * 1.02f;
            // The added half puts a cube's centre above its base: level 0 spans y 0 to 1 and level
            // 5 ends at y 6, so the levels start in contact instead of dropping onto each other.
            const float height = static_cast<float>(level) + 0.5f;
            // The offsets are -0.51 and +0.51, along x on even levels and along z on odd ones.
            const glm::vec3 position =
                level % 2 == 0 ? glm::vec3{offset, height, 0.0f} : glm::vec3{0.0f, height, offset};
            const Entity crate = addMeshEntity(
                scene, fmt::format("Crate {}-{}", level, index),
                {.mesh = MeshPrimitive::Cube, .color = {0.5f, 0.33f, 0.18f}, .metallic = 0.0f, .roughness = 0.8f},
                {.position = position}, tower);
            scene.registry().emplace<ColliderComponent>(crate);
            scene.registry().emplace<RigidBodyComponent>(crate).mass = 8.0f;
        }
    }
}

// Lines up five balls on a rising diagonal, from (-3, 4, -1.5) for k 0 to (-1.6, 9.6, 0.9) for k
// 4. The 1.4 between their heights makes them come down one after another.
void addBalls(Scene& scene)
{
    const Entity balls = addEntity(scene, "Balls");
    for (int k = 0; k < 5; ++k) {
        const float step = static_cast<float>(k);
        const Entity ball =
            addMeshEntity(scene, fmt::format("Ball {}", k),
                          {.mesh = MeshPrimitive::Sphere,
                           .color = {0.95f, 0.45f - 0.07f * step, 0.12f},
                           .metallic = 0.0f,
                           .roughness = 0.35f},
                          {.position = {0.35f * step - 3.0f, 1.4f * step + 4.0f, 0.6f * step - 1.5f}}, balls);
        scene.registry().emplace<ColliderComponent>(ball).shape = ColliderShape::Sphere;
        RigidBodyComponent& body = scene.registry().emplace<RigidBodyComponent>(ball);
        body.mass = 2.0f;
        body.restitution = 0.45f;
    }
}

// A kinematic body pushes dynamic bodies without being pushed back, so the crates cannot stop the
// paddle. At 6 long around x 3.3 it reaches from x 0.3 to 6.3, at the height of the lowest crates.
void addPaddle(Scene& scene)
{
    const Entity paddle =
        addMeshEntity(scene, "Spinning Paddle",
                      {.mesh = MeshPrimitive::Cube, .color = {0.85f, 0.85f, 0.9f}, .metallic = 1.0f, .roughness = 0.3f},
                      {.position = {3.3f, 0.6f, 0.0f}, .scale = {6.0f, 0.5f, 0.4f}});
    scene.registry().emplace<ColliderComponent>(paddle);
    RigidBodyComponent& body = scene.registry().emplace<RigidBodyComponent>(paddle);
    body.mass = 1.0f;
    body.motion = BodyMotion::Kinematic;
    scene.registry().emplace<RotatorComponent>(paddle).speed = 40.0f;
}

} // namespace

void buildPhysicsScene(Scene& scene)
{
    addSun(scene);
    // The yaw points the camera at the tower: atan(7 / 9) is about 38 degrees.
    addCamera(scene, {7.0f, 4.5f, 9.0f}, {-20.0f, 38.0f, 0.0f});
    addGround(scene, 1000.0f);
    addCrates(scene);
    addBalls(scene);
    addPaddle(scene);
}

} // namespace orvane::templates
