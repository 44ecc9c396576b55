#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <orvane/runtime/RagdollLayout.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

// An imported character as the model instantiation leaves it: the ragdoll entity, a
// skinned mesh child (not a bone) and a chain of bone entities, each `spacing` above
// its parent (slightly to the side), the first at `base`.
struct Character {
    Scene scene{"ragdoll"};
    Entity root;
    Entity mesh;
    std::vector<Entity> bones;

    Character(int boneCount, const glm::vec3& base, float spacing = 0.5f, float mass = 50.0f)
    {
        root = scene.createEntity("character");
        RagdollComponent ragdoll;
        ragdoll.active = true;
        ragdoll.mass = mass;
        scene.registry().emplace<RagdollComponent>(root, ragdoll);
        mesh = scene.createEntity("body mesh", Uuid(), root);
        scene.registry().emplace<ModelNodeComponent>(mesh);
        scene.registry().emplace<MeshRendererComponent>(mesh);
        scene.registry().emplace<SkinComponent>(mesh);
        Entity parent = root;
        for (int i = 0; i < boneCount; ++i) {
            const Entity bone = scene.createEntity("bone " + std::to_string(i), Uuid(), parent);
            scene.registry().emplace<ModelNodeComponent>(bone);
            // Slightly slanted, so a falling chain does not land balanced on its end.
            positionOf(scene, bone) = i == 0 ? base : glm::vec3(0.1f * spacing, spacing, 0.0f);
            bones.push_back(bone);
            parent = bone;
        }
        scene.updateWorldTransforms();
    }

    glm::vec3 worldPosition(Entity entity) const { return glm::vec3(scene.worldMatrix(entity)[3]); }
};

TEST(RagdollLayout, PartsFollowTheBonesWithTheirShapesAndMasses)
{
    // A branching skeleton: hips with a spine of two bones and a leg of one.
    Scene scene("layout");
    const Entity root = scene.createEntity("character");
    const auto bone = [&](const char* name, Entity parent, const glm::vec3& position) {
        const Entity entity = scene.createEntity(name, Uuid(), parent);
        scene.registry().emplace<ModelNodeComponent>(entity);
        positionOf(scene, entity) = position;
        return entity;
    };
    const Entity hips = bone("hips", root, {0, 1, 0});
    // A plain node between two bones is walked through but is no part.
    const Entity holder = scene.createEntity("holder", Uuid(), hips);
    const Entity spine = bone("spine", holder, {0, 0.4f, 0});
    bone("chest", spine, {0, 0.4f, 0});
    bone("leg", hips, {0, -0.8f, 0});
    scene.updateWorldTransforms();

    const std::vector<RagdollPart> parts = ragdollParts(scene, root, 40.0f);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].entity, hips);
    EXPECT_EQ(parts[1].entity, spine);
    const std::vector<int> parents = {parts[0].parent, parts[1].parent, parts[2].parent, parts[3].parent};
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1, 0}));
    for (const RagdollPart& part : parts) {
        EXPECT_FLOAT_EQ(part.mass, 10.0f);
    }
    // Hips point at the mean of spine and leg: (0, 1.4) and (0, 0.2) average to 0.8.
    EXPECT_NEAR(parts[0].length, 0.2f, 1e-5f);
    EXPECT_NEAR(parts[0].direction.y, -1.0f, 1e-5f);
    EXPECT_NEAR(parts[0].radius, 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(parts[0].halfHeight, 0.05f);
    // The chest is a leaf: half its parent's length, pointing away from it.
    EXPECT_NEAR(parts[2].length, 0.2f, 1e-5f);
    EXPECT_NEAR(parts[2].direction.y, 1.0f, 1e-5f);
    // A long bone's radius stops at 0.15.
    Character tall(2, {0, 1, 0}, 2.0f);
    EXPECT_FLOAT_EQ(ragdollParts(tall.scene, tall.root, 1.0f).front().radius, 0.15f);

    struct MassCase {
        float total;
        float each;
    };
    Character ten(10, {0, 1, 0});
    for (const MassCase c : {MassCase{50.0f, 5.0f}, MassCase{0.05f, 0.01f}, MassCase{-3.0f, 0.01f}}) {
        SCOPED_TRACE(c.total);
        for (const RagdollPart& part : ragdollParts(ten.scene, ten.root, c.total)) {
            EXPECT_FLOAT_EQ(part.mass, c.each);
        }
    }

    // A single bone is a sphere of the smallest radius.
    Character single(1, {0, 1, 0});
    const std::vector<RagdollPart> lone = ragdollParts(single.scene, single.root, 70.0f);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_FLOAT_EQ(lone[0].length, 0.0f);
    EXPECT_FLOAT_EQ(lone[0].radius, 0.02f);
    EXPECT_FLOAT_EQ(lone[0].halfHeight, 0.0f);
}

TEST(Ragdolls, BonesFallTogetherAndWriteBack)
{
    Character character(4, {0, 3, 0});
    addFloor(character.scene);
    PhysicsWorld world(character.scene);
    EXPECT_EQ(world.ragdollBodyCount(), 4u);
    EXPECT_TRUE(world.isRagdolled(character.root));
    EXPECT_TRUE(world.isRagdolled(character.bones[2]));
    EXPECT_FALSE(world.isRagdolled(character.mesh));

    stepWorld(world, character.scene, 180);
    // The bones came down onto the floor...
    for (const Entity bone : character.bones) {
        const glm::vec3 position = character.worldPosition(bone);
        EXPECT_LT(position.y, 1.0f);
        EXPECT_GT(position.y, -0.05f) << "nothing falls through the floor";
    }
    // ...and still hang together: each bone's origin stays at the end of its parent.
    for (std::size_t i = 1; i < character.bones.size(); ++i) {
        const float gap =
            glm::length(character.worldPosition(character.bones[i]) - character.worldPosition(character.bones[i - 1]));
        EXPECT_NEAR(gap, 0.5f, 0.03f) << "bone " << i;
    }
    // The write-back keeps the hierarchy: children hold local offsets of the bone length.
    EXPECT_NEAR(glm::length(positionOf(character.scene, character.bones[1])), 0.5f, 0.03f);
}

TEST(Ragdolls, SwitchingOffOrLosingABoneRebuildsFromTheRest)
{
    Character character(5, {0, 3, 0});
    PhysicsWorld world(character.scene);
    ASSERT_EQ(world.ragdollBodyCount(), 5u);

    character.scene.destroyEntity(character.bones[3]); // takes bone 4 with it
    stepWorld(world, character.scene, 1);
    EXPECT_EQ(world.ragdollBodyCount(), 3u);

    character.scene.registry().get<RagdollComponent>(character.root).active = false;
    stepWorld(world, character.scene, 1);
    EXPECT_EQ(world.ragdollBodyCount(), 0u);
    EXPECT_FALSE(world.isRagdolled(character.root));
    EXPECT_FALSE(world.isRagdolled(character.bones[0]));
    // Switched off, the bones stay where physics left them.
    const glm::vec3 resting = character.worldPosition(character.bones[0]);
    stepWorld(world, character.scene, 10);
    EXPECT_EQ(character.worldPosition(character.bones[0]), resting);

    character.scene.registry().get<RagdollComponent>(character.root).active = true;
    stepWorld(world, character.scene, 1);
    EXPECT_EQ(world.ragdollBodyCount(), 3u);
    EXPECT_EQ(world.bodyCount(), 0u) << "ragdoll parts are not collider bodies";
}

TEST(Ragdolls, AModelWithoutBonesWarnsOnce)
{
    Character character(0, {});
    test::LogCapture log;
    PhysicsWorld world(character.scene);
    stepWorld(world, character.scene, 5);
    EXPECT_EQ(world.ragdollBodyCount(), 0u);
    EXPECT_FALSE(world.isRagdolled(character.root));
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "ragdoll 'character' has no bones (needs an imported, skinned model)"),
              1u);
}

} // namespace
} // namespace orvane::runtime_tests
