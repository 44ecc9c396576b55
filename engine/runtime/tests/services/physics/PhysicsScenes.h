/*
 * Builds colliders and entities for the tests, steps a world at a fixed rate and reads back
 * positions and log messages. The helpers stack: addFloor and addBox fill in a collider and end in
 * addCollider, which creates the entity and attaches its components. They touch only the scene, so
 * a test can still adjust components before it constructs the world.
 */
#pragma once

// Small scenes for the physics tests, built in code, and the simulation's way of
// stepping a world: a fixed step, then the world transforms brought up to date.

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include <orvane/core/Logger.h>
#include <orvane/test/LogCapture.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::runtime_tests {

// Step counts in the tests are sixtieths of a second: 60 steps are 1 s, 180 are 3 s.
inline constexpr float kStep = 1.0f / 60.0f;

// Column 3 of the matrix is the translation; it is as fresh as the last updateWorldTransforms.
inline glm::vec3 worldPosition(const Scene& scene, Entity entity)
{
    return glm::vec3(scene.worldMatrix(entity)[3]);
}

// The position is local to the parent. With nullopt no rigid body is added, and otherwise only the
// motion is set, leaving mass, damping and the rest at their defaults.
inline Entity addCollider(Scene& scene, std::string_view name, const glm::vec3& position,
                          const ColliderComponent& collider, std::optional<BodyMotion> motion,
                          Entity parent = nullEntity)
{
    const Entity entity = scene.createEntity(name, Uuid(), parent);
    scene.registry().get<TransformComponent>(entity).position = position;
    scene.registry().emplace<ColliderComponent>(entity, collider);
    if (motion) {
        RigidBodyComponent body;
        body.motion = *motion;
        scene.registry().emplace<RigidBodyComponent>(entity, body);
    }
    return entity;
}

inline ColliderComponent boxCollider(const glm::vec3& size, bool trigger = false)
{
    ColliderComponent collider;
    collider.shape = ColliderShape::Box;
    collider.size = size;
    collider.isTrigger = trigger;
    return collider;
}

inline ColliderComponent sphereCollider(float radius, bool trigger = false)
{
    ColliderComponent collider;
    collider.shape = ColliderShape::Sphere;
    collider.radius = radius;
    collider.isTrigger = trigger;
    return collider;
}

inline Entity addBox(Scene& scene, std::string_view name, const glm::vec3& position, const glm::vec3& size,
                     std::optional<BodyMotion> motion, Entity parent = nullEntity)
{
    return addCollider(scene, name, position, boxCollider(size), motion, parent);
}

// A static floor whose top face is at y = 0.
inline Entity addFloor(Scene& scene, float halfWidth = 20.0f)
{
    // Centred at -0.5 with height 1, so the top is at 0. The default half width gives a floor 40
    // units across.
    return addBox(scene, "floor", {0.0f, -0.5f, 0.0f}, {2.0f * halfWidth, 1.0f, 2.0f * halfWidth}, std::nullopt);
}

inline void stepWorld(PhysicsWorld& world, Scene& scene, int steps)
{
    for (int i = 0; i < steps; ++i) {
        world.step(kStep);
        scene.updateWorldTransforms();
    }
}

// Returns a reference to the local position, so assigning to it moves the entity. World matrices
// do not follow until updateWorldTransforms.
inline glm::vec3& positionOf(Scene& scene, Entity entity)
{
    return scene.registry().get<TransformComponent>(entity).position;
}

// Messages at this level whose text contains the fragment.
inline std::size_t countLogged(const test::LogCapture& log, LogLevel level, std::string_view fragment)
{
    // A count rather than a yes or no lets a test demand that a message came exactly once.
    std::size_t found = 0;
    for (const LogMessage& message : log.messages()) {
        if (message.level == level && message.text.find(fragment) != std::string::npos) {
            ++found;
        }
    }
    return found;
}

} // namespace orvane::runtime_tests
