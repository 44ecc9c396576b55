/*
 * Checks the conversion between world poses and local transforms: a pose is written with
 * setWorldPose, then read back through the scene's own world matrix and decomposeTransform. The
 * parent's matrix comes from parentWorldMatrix, which is empty for a root, so entities with and
 * without ancestors take the same path. Further cases cover setting a position alone and
 * decomposing a matrix with a flattened axis.
 */
#include <orvane/scene/WorldPose.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/Scene.h>

#include "VectorNear.h"

namespace orvane::scene_tests {
namespace {

using test::expectNear;

// A quaternion and its negation describe the same rotation, so the dot product of two equal
// rotations may be 1 or -1; the absolute value accepts both.
void expectSameRotation(const glm::quat& actual, const glm::quat& expected)
{
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f);
}

TEST(WorldPose, SetsTheWorldPoseUnderAnyParentChainAndKeepsTheScale)
{
    struct Case {
        std::string name;
        std::vector<TransformComponent> ancestors; // outermost first
    };
    const std::vector<Case> cases{
        {"root", {}},
        {"moved and turned parent", {{{1.0f, 2.0f, 3.0f}, {10.0f, 70.0f, -20.0f}, {1.0f, 1.0f, 1.0f}}}},
        {"scaled grandparent",
         {{{-4.0f, 0.5f, 2.0f}, {0.0f, -35.0f, 0.0f}, {2.0f, 2.0f, 2.0f}},
          {{0.0f, 1.0f, 0.0f}, {45.0f, 0.0f, 30.0f}, {0.5f, 0.5f, 0.5f}}}},
    };
    const glm::vec3 position(3.0f, -1.0f, 7.5f);
    const glm::quat rotation = eulerDegreesToQuat({20.0f, 100.0f, 5.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Main");
        Entity parent = nullEntity;
        for (const TransformComponent& transform : c.ancestors) {
            parent = scene.createEntity("ancestor", Uuid(), parent);
            // Replaces the whole component; the table gives position, rotation in degrees and
            // scale, in that order.
            scene.registry().get<TransformComponent>(parent) = transform;
        }
        const Entity entity = scene.createEntity("moved", Uuid(), parent);
        auto& transform = scene.registry().get<TransformComponent>(entity);
        transform.scale = {1.5f, 1.5f, 1.5f};

        setWorldPose(transform, parentWorldMatrix(scene, entity), position, rotation);

        const WorldPose pose = decomposeTransform(scene.worldMatrix(entity));
        expectNear(pose.position, position);
        expectSameRotation(pose.rotation, rotation);
        // The local scale must stay as set, whatever scale the ancestors add to the world matrix.
        expectNear(transform.scale, {1.5f, 1.5f, 1.5f});
    }
}

TEST(WorldPose, APositionAloneKeepsTheLocalRotation)
{
    Scene scene("Main");
    const Entity parent = scene.createEntity("parent");
    scene.registry().get<TransformComponent>(parent) = {{5.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f}, {2.0f, 2.0f, 2.0f}};
    const Entity entity = scene.createEntity("child", Uuid(), parent);
    auto& transform = scene.registry().get<TransformComponent>(entity);
    transform.rotation = {0.0f, 30.0f, 0.0f};

    setWorldPose(transform, parentWorldMatrix(scene, entity), {5.0f, 0.0f, -4.0f});

    // The offset from the parent is (0, 0, -4). Undoing the 90 degree yaw gives (4, 0, 0), and
    // dividing by the parent's scale of 2 gives (2, 0, 0).
    expectNear(transform.position, {2.0f, 0.0f, 0.0f});
    expectNear(transform.rotation, {0.0f, 30.0f, 0.0f});
    EXPECT_FALSE(parentWorldMatrix(scene, parent).has_value());
}

TEST(WorldPose, DecomposesScaleAndSurvivesDegenerateAxes)
{
    // The Y axis has length 0, so normalizing it by division would put NaN into the rotation.
    const glm::mat4 flat = glm::scale(glm::mat4(1.0f), {3.0f, 0.0f, 2.0f});
    const WorldPose pose = decomposeTransform(flat);
    expectNear(pose.scale, {3.0f, 0.0f, 2.0f});
    EXPECT_TRUE(isFinite(pose.rotation));
}

} // namespace
} // namespace orvane::scene_tests
