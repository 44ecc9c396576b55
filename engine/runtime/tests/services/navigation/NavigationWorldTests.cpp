/*
 * Exercises path finding and agent movement on small scenes of static boxes. A NavigationWorld
 * builds its mesh from the scene's static colliders, on request or at the first query, then
 * answers path queries and moves agents as update() is stepped. It writes an agent's local
 * transform, so the tests refresh the world transforms after a step before measuring a world
 * position. Distances are taken in the horizontal plane, because the mesh may lie slightly above
 * or below the floor.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <orvane/runtime/NavigationWorld.h>
#include <orvane/scene/BehaviourComponents.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

// The position is relative to `parent`, or to the world without one. World transforms are
// refreshed here so that the agent's world position is right before navigation reads it.
Entity addAgent(Scene& scene, const glm::vec3& position, Entity parent = nullEntity)
{
    const Entity entity = scene.createEntity("agent", Uuid(), parent);
    positionOf(scene, entity) = position;
    scene.registry().emplace<NavAgentComponent>(entity);
    scene.updateWorldTransforms();
    return entity;
}

glm::vec3 worldPosition(const Scene& scene, Entity entity)
{
    // The fourth column of the matrix holds the translation. It is as old as the last
    // updateWorldTransforms() call.
    return glm::vec3(scene.worldMatrix(entity)[3]);
}

float horizontalDistance(const glm::vec3& a, const glm::vec3& b)
{
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Steps until the agent stops moving or the time runs out; returns the steps taken.
int runUntilArrived(NavigationWorld& navigation, Scene& scene, Entity agent, int maxSteps = 600)
{
    int steps = 0;
    // The step limit keeps a stuck agent from looping forever. The return value alone does not
    // tell arrival from running out of steps, so callers check isMoving() afterwards.
    while (navigation.isMoving(agent) && steps < maxSteps) {
        navigation.update(kStep, nullptr);
        scene.updateWorldTransforms();
        ++steps;
    }
    return steps;
}

TEST(NavigationWorld, BuildsAWalkableFloorWhateverWindingItsTransformGives)
{
    // A mirrored transform turns every triangle of the box inside out.
    for (const glm::vec3 scale : {glm::vec3(1.0f), glm::vec3(1.0f, -1.0f, 1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)}) {
        // Gives each scale its own number: 3, -1 and 1.
        SCOPED_TRACE(scale.x + 2.0f * scale.y);
        Scene scene("navigation");
        const Entity floor = addFloor(scene, 10.0f);
        scene.registry().get<TransformComponent>(floor).scale = scale;
        scene.updateWorldTransforms();
        test::LogCapture log;
        NavigationWorld navigation(scene);
        ASSERT_TRUE(navigation.build());
        EXPECT_TRUE(navigation.built());
        EXPECT_GT(navigation.polygonCount(), 0u);
        const auto lines = log.texts(LogLevel::Info, "Navigation");
        ASSERT_EQ(lines.size(), 1u);
        // rfind() with position 0 tests for a prefix; what follows is left unchecked because the
        // build time varies. The 12 triangles are the box's six faces, two each.
        EXPECT_EQ(lines[0].rfind(
                      fmt::format("navigation mesh: {} polygons from 12 triangles in ", navigation.polygonCount()), 0),
                  0u)
            << lines[0];

        const auto path = navigation.findPath({-8.0f, 0.0f, -8.0f}, {8.0f, 0.0f, 8.0f});
        ASSERT_GE(path.size(), 2u);
        EXPECT_LT(horizontalDistance(path.back(), {8.0f, 0.0f, 8.0f}), 0.1f);
        EXPECT_NEAR(path.back().y, 0.0f, 0.2f);
        const auto near = navigation.nearestPoint({0.0f, 1.0f, 0.0f});
        ASSERT_TRUE(near.has_value());
        EXPECT_NEAR(near->y, 0.0f, 0.2f);
        // The search reaches a limited distance: one unit above the floor finds it, fifty units
        // above finds nothing.
        EXPECT_FALSE(navigation.nearestPoint({0.0f, 50.0f, 0.0f}).has_value());
    }
}

TEST(NavigationWorld, FindsNoPathToAnIsland)
{
    Scene scene("navigation");
    // The main box spans x from -10 to 0 and the island from 6 to 10, both with their top at y =
    // 0, so the gap of six units is what separates them.
    addBox(scene, "main", {-5.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f}, std::nullopt);
    addBox(scene, "island", {8.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, std::nullopt);
    const Entity agent = addAgent(scene, {-5.0f, 0.0f, 0.0f});
    NavigationWorld navigation(scene);
    EXPECT_FALSE(navigation.built());
    EXPECT_TRUE(navigation.findPath({-5.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}).empty());
    EXPECT_TRUE(navigation.built()) << "the first query builds the mesh";
    // A path within the main box shows that the empty result above comes from the gap and not from
    // a missing mesh.
    EXPECT_FALSE(navigation.findPath({-5.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 3.0f}).empty());
    EXPECT_FALSE(navigation.moveTo(agent, {8.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(navigation.isMoving(agent));
    // Without a NavAgentComponent moveTo() refuses, although this target can be reached.
    const Entity bystander = scene.createEntity("no agent");
    EXPECT_FALSE(navigation.moveTo(bystander, {-2.0f, 0.0f, 3.0f}));
}

TEST(NavigationWorld, AgentArrivesStopsAndFacesItsWay)
{
    Scene scene("navigation");
    addFloor(scene, 10.0f);
    const Entity agent = addAgent(scene, {-5.0f, 0.0f, 0.0f});
    NavigationWorld navigation(scene);
    const glm::vec3 target(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(navigation.moveTo(agent, target));
    EXPECT_TRUE(navigation.isMoving(agent));
    runUntilArrived(navigation, scene, agent);
    EXPECT_FALSE(navigation.isMoving(agent));
    // An agent counts as arrived a little short of its target; 0.2 is allowed for that and 0.05
    // for tolerance.
    EXPECT_LT(horizontalDistance(worldPosition(scene, agent), target), 0.2f + 0.05f);
    // Travelling along +x faces 90 degrees about y; standing still keeps that.
    EXPECT_NEAR(scene.registry().get<TransformComponent>(agent).rotation.y, 90.0f, 10.0f);
    // Sixty more steps after arrival must neither let the agent drift nor turn it.
    for (int i = 0; i < 60; ++i) {
        navigation.update(kStep, nullptr);
        scene.updateWorldTransforms();
    }
    EXPECT_LT(horizontalDistance(worldPosition(scene, agent), target), 0.3f);
    EXPECT_NEAR(scene.registry().get<TransformComponent>(agent).rotation.y, 90.0f, 10.0f);
}

TEST(NavigationWorld, WritesAChildAgentInItsParentsSpace)
{
    Scene scene("navigation");
    addFloor(scene, 10.0f);
    const Entity parent = scene.createEntity("group");
    positionOf(scene, parent) = {3.0f, 0.0f, 2.0f};
    // With the parent both moved and turned, world coordinates written straight into the child
    // would end up elsewhere. The target (-4, 0, -3) is (-7, 0, -5) from the parent, which after
    // undoing the 90 degree turn is about (5, 0, -7) in local space.
    scene.registry().get<TransformComponent>(parent).rotation.y = 90.0f;
    const Entity agent = addAgent(scene, {0.0f, 0.0f, 0.0f}, parent);
    ASSERT_LT(horizontalDistance(worldPosition(scene, agent), {3.0f, 0.0f, 2.0f}), 1e-4f);
    NavigationWorld navigation(scene);
    const glm::vec3 target(-4.0f, 0.0f, -3.0f);
    ASSERT_TRUE(navigation.moveTo(agent, target));
    runUntilArrived(navigation, scene, agent);
    EXPECT_FALSE(navigation.isMoving(agent));
    EXPECT_LT(horizontalDistance(worldPosition(scene, agent), target), 0.25f);
    EXPECT_LT(horizontalDistance(worldPosition(scene, parent), {3.0f, 0.0f, 2.0f}), 1e-4f) << "the parent stays";
}

TEST(NavigationWorld, SpeedChangesReachTheRunningAgent)
{
    Scene scene("navigation");
    addFloor(scene, 15.0f);
    const Entity slow = addAgent(scene, {-10.0f, 0.0f, -5.0f});
    const Entity fast = addAgent(scene, {-10.0f, 0.0f, 5.0f});
    NavigationWorld navigation(scene);
    ASSERT_TRUE(navigation.moveTo(slow, {10.0f, 0.0f, -5.0f}));
    ASSERT_TRUE(navigation.moveTo(fast, {10.0f, 0.0f, 5.0f}));
    // One step is taken first, so the speed changes on an agent that is already under way and not
    // just before its start.
    navigation.update(kStep, nullptr);
    scene.registry().get<NavAgentComponent>(fast).speed = 7.0f;
    // The 120 steps count as two seconds. Even at speed 7 that is 14 units of the 20 to the
    // target, so neither agent arrives and stops early.
    for (int i = 0; i < 120; ++i) {
        navigation.update(kStep, nullptr);
        scene.updateWorldTransforms();
    }
    const float slowDistance = worldPosition(scene, slow).x + 10.0f;
    const float fastDistance = worldPosition(scene, fast).x + 10.0f;
    // The speed doubles, but the test asks for 1.5 times the distance, since both agents start
    // from rest.
    EXPECT_GT(fastDistance, slowDistance * 1.5f);
    EXPECT_LT(slowDistance, 3.5f * 2.0f + 0.2f) << "the slow agent keeps its speed";
}

TEST(NavigationWorld, ReportsAFailedBuildOnceAndDoesNotRetry)
{
    Scene scene("navigation");
    // Neither collider can be walked on: the crate is a dynamic body, and the zone differs from a
    // floor by the flag passed to boxCollider().
    addBox(scene, "crate", {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, BodyMotion::Dynamic);
    addCollider(scene, "zone", {0.0f, 0.0f, 0.0f}, boxCollider({10.0f, 1.0f, 10.0f}, true), std::nullopt);
    addAgent(scene, {0.0f, 0.0f, 0.0f});
    test::LogCapture log;
    NavigationWorld navigation(scene);
    for (int i = 0; i < 5; ++i) {
        navigation.update(kStep, nullptr);
    }
    EXPECT_EQ(log.texts(LogLevel::Warn, "Navigation"), std::vector<std::string>{"no static colliders to walk on"});
    EXPECT_FALSE(navigation.built());
    EXPECT_TRUE(navigation.findPath({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}).empty());
    // The query after the failed build neither tries again nor warns again, so the count stays at
    // one.
    EXPECT_EQ(log.count(LogLevel::Warn, "Navigation"), 1u);

    // An explicit build() does try again and hands the reason back to the caller.
    const auto built = navigation.build();
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "no static colliders to walk on");
}

TEST(NavigationWorld, RefusesAnAreaOverTheCellLimitBeforeBuilding)
{
    Scene scene("navigation");
    // Cells are 0.2 wide, so 1200.2 / 0.2 = 6001 and 1200 / 0.2 = 6000, the counts named in the
    // message.
    addBox(scene, "plain", {0.0f, -0.5f, 0.0f}, {1200.2f, 1.0f, 1200.0f}, std::nullopt);
    NavigationWorld navigation(scene);
    const auto built = navigation.build();
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "the walkable area is too large for one navigation mesh (6001 x 6000 cells)");
    EXPECT_EQ(navigation.polygonCount(), 0u);
}

} // namespace
} // namespace orvane::runtime_tests
