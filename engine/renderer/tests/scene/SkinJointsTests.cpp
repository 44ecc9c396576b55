/*
 * Checks the joint matrices that appendSkinJoints adds for a skinned mesh. The fixture writes a
 * small glTF rig to a temporary directory and builds the entities a placed copy of it would have,
 * tied to the file's nodes by their node index. One test follows two joints from the file and the
 * scene to their final matrices. The other takes away one needed piece at a time and expects a
 * single identity joint in place of the skin.
 */
#include "scene/SkinJoints.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::render {
namespace {

// A model of three nodes (a root over a skinned mesh node and a bone) whose skin's
// joints are the bone, bound with translate(-1, 0, 0), and the root, bound with the
// identity.
void writeRig(const std::filesystem::path& file)
{
    // Three corners of three floats, 36 bytes. The triangle is there only so that the mesh is
    // valid.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint32_t indices[] = {0, 1, 2};
    // Stored column by column, so the translation stands in the last four numbers of each matrix.
    // The order follows the skin's joint list, [2, 0], and not the order of the nodes.
    const float inverseBinds[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1, // the bone
                                  1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,  0, 0, 1}; // the root
    // The blocks have to be joined in the order of the bufferViews: positions at 0, indices at 36,
    // matrices at 36 + 12 = 48, and 48 + 128 = 176 bytes in all.
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof(positions));
    bytes.append(reinterpret_cast<const char*>(indices), sizeof(indices));
    bytes.append(reinterpret_cast<const char*>(inverseBinds), sizeof(inverseBinds));
    // Written next to the glTF file, because its uri is a bare file name and is resolved relative
    // to that file.
    orvane::test::writeFileBytes(file.parent_path() / "rig.bin", bytes);
    orvane::test::writeFileBytes(
        file,
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
        R"("nodes":[{"children":[1,2]},{"mesh":0,"skin":0},{"translation":[1,2,3]}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
        R"("skins":[{"joints":[2,0],"inverseBindMatrices":2}],)"
        R"("buffers":[{"uri":"rig.bin","byteLength":176}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":12},)"
        R"({"buffer":0,"byteOffset":48,"byteLength":128}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
        R"({"bufferView":1,"componentType":5125,"count":3,"type":"SCALAR"},)"
        R"({"bufferView":2,"componentType":5126,"count":2,"type":"MAT4"}]})");
}

// Holds a project directory with the rig, a library that reads from it and a scene with the rig
// placed in it. The mesh renderer component is a plain member rather than part of the scene, as
// appendSkinJoints takes it as an argument.
class SkinJointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeRig(project.path() / "rig.gltf");
        // As a placed model: a root entity without a model node, the nodes below it.
        root = scene.createEntity("Rig");
        // Moves the whole model away from the origin, so a joint computed in world space instead
        // of mesh space would be off by 10 in x.
        scene.registry().get<TransformComponent>(root).position = {10.0f, 0.0f, 0.0f};
        mesh = scene.createEntity("Mesh", Uuid(), root);
        scene.registry().emplace<ModelNodeComponent>(mesh).node = 1;
        scene.registry().emplace<SkinComponent>(mesh).skin = 0;
        renderer.meshAsset = "rig.gltf#0";
        const Entity bone = scene.createEntity("Bone", Uuid(), root);
        scene.registry().emplace<ModelNodeComponent>(bone).node = 2;
        // The same translation as node 2 has in the file.
        scene.registry().get<TransformComponent>(bone).position = {1.0f, 2.0f, 3.0f};
    }

    // Must be declared before library, which is built from its path; members are initialised in
    // the order of their declaration.
    orvane::test::TempDir project;
    AssetLibrary library{project.path()};
    Scene scene{"Skins"};
    Entity root = nullEntity;
    Entity mesh = nullEntity;
    MeshRendererComponent renderer;
};

TEST_F(SkinJointsTest, JointsAreTheBonesInTheMeshSpaceTimesTheirInverseBinds)
{
    // Starts with an entry already in the list, to show that the joints are appended and nothing
    // before them is changed.
    std::vector<glm::mat4> joints = {glm::mat4(2.0f)}; // another mesh's joint stays
    ASSERT_TRUE(appendSkinJoints(scene, mesh, renderer, &library, joints));
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_EQ(joints[0], glm::mat4(2.0f));
    // The mesh and the bone share the root, so its offset of 10 cancels and the bone lies at (1,
    // 2, 3) in mesh space. The inverse bind then moves x by -1, which gives (0, 2, 3).
    EXPECT_EQ(joints[1], glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 2.0f, 3.0f)));
    // The second joint is node 0, but the root entity carries no model node. It falls back to the
    // identity, and its inverse bind is the identity too.
    EXPECT_EQ(joints[2], glm::mat4(1.0f)) << "no entity stands for the file's root node";
}

// Even when the function returns false it appends one joint, so the mesh still has a matrix to use
// and stays in its unskinned pose.
TEST_F(SkinJointsTest, AnyMissingPieceGivesOneIdentityJoint)
{
    const struct Case {
        const char* name;
        // Runs after the reset at the top of the loop and breaks just the piece its case is about.
        std::function<void()> change;
        bool withLibrary;
    } cases[] = {
        {"no asset library", [] {}, false},
        {"no skin index", [this] { scene.registry().get<SkinComponent>(mesh).skin = -1; }, true},
        {"skin past the model's", [this] { scene.registry().get<SkinComponent>(mesh).skin = 1; }, true},
        {"model missing", [this] { renderer.meshAsset = "absent.gltf#0"; }, true},
        {"no skin component", [this] { scene.registry().remove<SkinComponent>(mesh); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case. emplaceOrReplace works whether the component is still there or
        // was removed.
        scene.registry().emplaceOrReplace<SkinComponent>(mesh).skin = 0;
        renderer.meshAsset = "rig.gltf#0";
        c.change();
        std::vector<glm::mat4> joints;
        EXPECT_FALSE(appendSkinJoints(scene, mesh, renderer, c.withLibrary ? &library : nullptr, joints));
        ASSERT_EQ(joints.size(), 1u);
        EXPECT_EQ(joints[0], glm::mat4(1.0f));
    }
}

} // namespace
} // namespace orvane::render
