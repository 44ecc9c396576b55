/*
 * Checks how instantiateModel turns an ImportedModel into scene entities, and how
 * fitColliderToMesh derives a collider from a primitive or from mesh bounds. Most tests assemble a
 * small model in memory, instantiate it into a fresh Scene and read the result back through the
 * hierarchy and the registry's components. One test does the same with a glTF file found through
 * an environment variable and is skipped when that file is absent. Sizes and null handles are
 * asserted before they are used, because the later steps index into the child lists.
 */
#include <orvane/scene/ModelInstantiation.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/GltfImport.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/ColliderFit.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "VectorNear.h"

namespace orvane {
namespace {

using test::expectNear;

// Builds a mesh record without geometry. One default skin entry is all that sets a skinned record
// apart from an unskinned one.
ImportedMesh meshNamed(std::string name, std::int32_t material, bool skinned = false)
{
    ImportedMesh mesh;
    mesh.name = std::move(name);
    mesh.material = material;
    if (skinned) {
        mesh.data.skin.resize(1);
    }
    return mesh;
}

// A parent, mesh or skin of -1 means none. The parent is an index into the model's node list, and
// the mesh is a file mesh number, which the model's groups translate into records.
ImportedNode node(std::string name, std::int32_t parent, std::int32_t mesh = -1, std::int32_t skin = -1)
{
    ImportedNode result;
    result.name = std::move(name);
    result.parent = parent;
    result.mesh = mesh;
    result.skin = skin;
    return result;
}

// Two root nodes; the first has a child turned 90 degrees about Y whose file mesh
// became three records; the second root has a zero quaternion and a skinned and an
// unskinned record under one skin.
ImportedModel sampleModel()
{
    ImportedModel model;
    // The position in this list is the number after '#' in an asset name, so "Trim" becomes "#2".
    // The material index 7 of "Plain" lies beyond the three materials below on purpose.
    model.meshes = {meshNamed("Body", 0), meshNamed("Skinned", 1, true), meshNamed("Trim", 1), meshNamed("Plain", 7),
                    meshNamed("Glow", 2)};
    // File mesh 0 stands for records 0, 2 and 4, and file mesh 1 for records 1 and 3. Interleaving
    // them shows that asset names use record numbers and not group numbers.
    model.meshGroups = {{0, 2, 4}, {1, 3}};
    ImportedMaterial rough;
    rough.baseColor = {0.5f, 0.25f, 0.125f, 0.5f};
    rough.metallic = 0.75f;
    // Zero lies below the smallest roughness a renderer is given, so the copy is expected to come
    // out as 0.02.
    rough.roughness = 0.0f;
    rough.baseColorTexture = 3;
    rough.normalTexture = 1;
    // This material has an emissive factor and no image, while the next has an image and no
    // factor. Both are expected to end up with an emissive strength of 1.
    ImportedMaterial bright;
    bright.emissive = {1.0f, 0.5f, 0.0f};
    ImportedMaterial glowing;
    glowing.emissiveTexture = 2;
    model.materials = {rough, bright, glowing};
    model.nodes = {node("First", -1), node("Turned", 0, 0), node("Second", -1, 1, 0)};
    model.nodes[1].translation = {1.0f, 2.0f, 3.0f};
    model.nodes[1].rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    model.nodes[1].scale = {2.0f, 2.0f, 2.0f};
    // A zero quaternion describes no rotation and cannot be normalized, since its length is 0. The
    // node is expected to come out unrotated, not with NaN angles.
    model.nodes[2].rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    return model;
}

// Follows the sample model from its root down to the extra mesh entities, checking parents, names,
// node indices, transforms and asset names at each level.
TEST(ModelInstantiation, BuildsTheNodeTreeWithMeshRenderers)
{
    Scene scene("Model");
    const Entity holder = scene.createEntity("Holder");
    const ImportedModel model = sampleModel();
    const Entity root = instantiateModel(scene, model, "Models/thing.gltf", "Thing", holder);
    ASSERT_FALSE(isNull(root));
    auto& registry = scene.registry();
    EXPECT_EQ(scene.parentOf(root), holder);
    EXPECT_EQ(scene.nameOf(root), "Thing");
    EXPECT_FALSE(registry.allOf<AnimatorComponent>(root)) << "no animations, no animator";
    // The sample model leaves unitScale at its default, so the root must not scale its children.
    expectNear(registry.get<TransformComponent>(root).scale, glm::vec3(1.0f));

    ASSERT_EQ(scene.childrenOf(root).size(), 2u);
    const Entity first = scene.childrenOf(root)[0];
    const Entity second = scene.childrenOf(root)[1];
    EXPECT_EQ(scene.nameOf(first), "First");
    EXPECT_EQ(registry.get<ModelNodeComponent>(first).node, 0);
    // "First" refers to no mesh, so it exists only to carry the hierarchy.
    EXPECT_FALSE(registry.allOf<MeshRendererComponent>(first));
    ASSERT_EQ(scene.childrenOf(first).size(), 1u);

    const Entity turned = scene.childrenOf(first)[0];
    EXPECT_EQ(registry.get<ModelNodeComponent>(turned).node, 1);
    const auto& transform = registry.get<TransformComponent>(turned);
    expectNear(transform.position, {1.0f, 2.0f, 3.0f});
    // The quaternion is read back as Euler angles in degrees, so a quarter turn about Y appears as
    // 90 in the second component.
    expectNear(transform.rotation, {0.0f, 90.0f, 0.0f});
    expectNear(transform.scale, {2.0f, 2.0f, 2.0f});
    expectNear(registry.get<TransformComponent>(second).rotation, glm::vec3(0.0f));

    // Three records of one file mesh: the node shows the first, children the others.
    EXPECT_EQ(registry.get<MeshRendererComponent>(turned).meshAsset, "Models/thing.gltf#0");
    ASSERT_EQ(scene.childrenOf(turned).size(), 2u);
    const Entity trim = scene.childrenOf(turned)[0];
    const Entity glow = scene.childrenOf(turned)[1];
    EXPECT_EQ(scene.nameOf(trim), "Trim");
    EXPECT_EQ(scene.nameOf(glow), "Glow");
    EXPECT_EQ(registry.get<MeshRendererComponent>(trim).meshAsset, "Models/thing.gltf#2");
    EXPECT_EQ(registry.get<MeshRendererComponent>(glow).meshAsset, "Models/thing.gltf#4");
    // Entities made for additional records match no node of the file, so they carry no node index.
    EXPECT_FALSE(registry.allOf<ModelNodeComponent>(trim));

    // Every entity has its own fresh identifier, and world matrices are current.
    std::vector<Uuid> ids;
    for (const Entity entity : {root, first, second, turned, trim, glow}) {
        ids.push_back(scene.uuidOf(entity));
        // The test itself never updates the world transforms, so the stored matrix can only match
        // if instantiateModel has already brought it up to date.
        EXPECT_EQ(registry.get<WorldTransformComponent>(entity).matrix, scene.worldMatrix(entity));
    }
    // Sorting puts equal identifiers next to each other, so finding no adjacent pair proves that
    // all six differ.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// Reads the renderers of the same sample model to check how materials, textures and skins arrive
// on the entities.
TEST(ModelInstantiation, CopiesMaterialsAndSkins)
{
    Scene scene("Model");
    const ImportedModel model = sampleModel();
    const Entity root = instantiateModel(scene, model, "m.gltf", "M", nullEntity);
    auto& registry = scene.registry();
    const Entity turned = scene.childrenOf(scene.childrenOf(root)[0])[0];
    const Entity second = scene.childrenOf(root)[1];

    // "Turned" shows record 0, which uses material 0. Its image indices 3 and 1 become "#tex3" and
    // "#tex1" behind the model path, and images that are not set stay empty strings.
    const auto& rough = registry.get<MeshRendererComponent>(turned);
    expectNear(rough.baseColor, {0.5f, 0.25f, 0.125f});
    EXPECT_FLOAT_EQ(rough.metallic, 0.75f);
    EXPECT_FLOAT_EQ(rough.roughness, 0.02f);
    EXPECT_EQ(rough.baseColorTexture, "m.gltf#tex3");
    EXPECT_EQ(rough.normalTexture, "m.gltf#tex1");
    EXPECT_EQ(rough.metallicRoughnessTexture, "");
    EXPECT_EQ(rough.emissiveTexture, "");
    EXPECT_FLOAT_EQ(rough.emissiveStrength, 0.0f);
    // The cutoff stays at -1 although the fourth base colour value is 0.5.
    EXPECT_FLOAT_EQ(rough.alphaCutoff, -1.0f);

    // The first extra child is record 2 with material 1, the second is record 4 with material 2.
    const auto& trim = registry.get<MeshRendererComponent>(scene.childrenOf(turned)[0]);
    expectNear(trim.emissive, {1.0f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(trim.emissiveStrength, 1.0f);
    const auto& glow = registry.get<MeshRendererComponent>(scene.childrenOf(turned)[1]);
    EXPECT_EQ(glow.emissiveTexture, "m.gltf#tex2");
    EXPECT_FLOAT_EQ(glow.emissiveStrength, 1.0f) << "an emissive image lights a zero factor";

    // Under one skinned node: the skinned record gets the skin, the plain one none,
    // and a material index beyond the list leaves the defaults.
    ASSERT_EQ(registry.get<SkinComponent>(second).skin, 0);
    const Entity plain = scene.childrenOf(second)[0];
    EXPECT_FALSE(registry.allOf<SkinComponent>(plain));
    // Comparing with a default-constructed component keeps the check valid if the default colour
    // changes.
    const MeshRendererComponent defaults;
    EXPECT_EQ(registry.get<MeshRendererComponent>(plain).baseColor, defaults.baseColor);
    EXPECT_EQ(registry.get<MeshRendererComponent>(plain).meshAsset, "m.gltf#3");
}

// Covers the unit scale, the animator and the fallbacks for indices that lead nowhere.
TEST(ModelInstantiation, ScalesInchModelsAndSkipsIndicesOutsideTheModel)
{
    ImportedModel model;
    // The factor is expected on the root's scale alone, from where it reaches the whole tree.
    model.unitScale = 0.0254f;
    model.meshes = {meshNamed("Only", -1)};
    // A file mesh without group falls back to the record of its own index; a parent
    // that does not come first, and a mesh index past every record, are not followed.
    model.nodes = {node("Direct", -1, 0), node("Forward", 5, 9)};
    // A single empty animation is enough for the root to receive an animator.
    model.animations.resize(1);
    Scene scene("Inches");
    const Entity root = instantiateModel(scene, model, "in.fbx.gltf", "Inches", nullEntity);
    expectNear(scene.registry().get<TransformComponent>(root).scale, glm::vec3(0.0254f));
    // "Forward" names parent 5 in a list of two nodes, so it is attached to the root beside
    // "Direct" and is not dropped.
    ASSERT_EQ(scene.childrenOf(root).size(), 2u);
    EXPECT_EQ(scene.registry().get<MeshRendererComponent>(scene.childrenOf(root)[0]).meshAsset, "in.fbx.gltf#0");
    EXPECT_FALSE(scene.registry().allOf<MeshRendererComponent>(scene.childrenOf(root)[1]));
    ASSERT_TRUE(scene.registry().allOf<AnimatorComponent>(root));
    EXPECT_EQ(scene.registry().get<AnimatorComponent>(root).model, "in.fbx.gltf");
    // The animator knows its model but starts without a chosen clip.
    EXPECT_EQ(scene.registry().get<AnimatorComponent>(root).clip, "");
}

TEST(ModelInstantiation, SkinnedSampleModelGivesItsNodeTreeSkinAndAnimator)
{
    const char* data = std::getenv("ORVANE_TESTDATA_DIR");
    // getenv returns null for an unset variable, and a path must not be built from a null pointer,
    // so an empty path stands in and leads to the skip below.
    const std::filesystem::path file =
        data == nullptr ? std::filesystem::path() : std::filesystem::path(data) / "gltf/RiggedSimple/RiggedSimple.gltf";
    if (file.empty() || !std::filesystem::exists(file)) {
        GTEST_SKIP() << "glTF sample models not found: set ORVANE_TESTDATA_DIR";
    }
    const auto model = importGltf(file);
    ASSERT_TRUE(model.has_value()) << model.error().message;

    Scene scene("Rigged");
    const Entity root = instantiateModel(scene, *model, "Content/RiggedSimple.gltf", "Rigged", nullEntity);
    auto& registry = scene.registry();
    // Z_UP > Armature > {Cylinder (skinned mesh), Bone > Bone.001}, in file order of children.
    ASSERT_EQ(scene.childrenOf(root).size(), 1u);
    const Entity zUp = scene.childrenOf(root)[0];
    EXPECT_EQ(scene.nameOf(zUp), "Z_UP");
    // -90 degrees about X; at pitch -90 the angles may split yaw and roll either way.
    const glm::mat3 turn = eulerDegreesToMatrix(registry.get<TransformComponent>(zUp).rotation);
    // The columns of the matrix are the turned axes: -90 degrees about X takes Y to (0, 0, -1) and
    // Z to (0, 1, 0). Comparing axes avoids depending on how the angles were split.
    expectNear(turn[1], {0.0f, 0.0f, -1.0f});
    expectNear(turn[2], {0.0f, 1.0f, 0.0f});
    ASSERT_EQ(scene.childrenOf(zUp).size(), 1u);
    const Entity armature = scene.childrenOf(zUp)[0];
    EXPECT_EQ(scene.nameOf(armature), "Armature");

    std::vector<std::string> names;
    // Stays null if no child has the name, which the assertion after the loop catches before the
    // handle is used.
    Entity cylinder = nullEntity;
    for (const Entity child : scene.childrenOf(armature)) {
        names.push_back(scene.nameOf(child));
        if (scene.nameOf(child) == "Cylinder") {
            cylinder = child;
        }
    }
    // Comparing whole lists checks the order of the siblings as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"Bone", "Cylinder"}));
    ASSERT_FALSE(isNull(cylinder));
    EXPECT_EQ(registry.get<MeshRendererComponent>(cylinder).meshAsset, "Content/RiggedSimple.gltf#0");
    EXPECT_EQ(registry.get<SkinComponent>(cylinder).skin, 0);
    expectNear(registry.get<MeshRendererComponent>(cylinder).baseColor, {0.2796354f, 0.64f, 0.2109439f});
    EXPECT_FLOAT_EQ(registry.get<MeshRendererComponent>(cylinder).metallic, 0.0f);

    std::size_t nodes = 0;
    // Each node component must lead back to the file node of the same name, and no node entity but
    // the cylinder may carry a skin.
    registry.view<ModelNodeComponent>().each([&](Entity entity, const ModelNodeComponent& node) {
        ++nodes;
        EXPECT_EQ(scene.nameOf(entity), model->nodes[static_cast<std::size_t>(node.node)].name);
        EXPECT_FALSE(registry.allOf<SkinComponent>(entity) && entity != cylinder);
    });
    EXPECT_EQ(nodes, model->nodes.size());
    ASSERT_TRUE(registry.allOf<AnimatorComponent>(root));
    EXPECT_EQ(registry.get<AnimatorComponent>(root).model, "Content/RiggedSimple.gltf");
    // The one entity beyond the file's nodes is the root, so the mesh has produced no extra
    // children here.
    EXPECT_EQ(scene.entityCount(), model->nodes.size() + 1);
}

// Each row starts from the same collider with conspicuous values, so a field that the fit leaves
// alone can be told from one it writes.
TEST(ColliderFit, FitsPrimitivesAndMeshBounds)
{
    struct Case {
        std::string name;
        MeshPrimitive primitive;
        bool meshAsset;
        bool withBounds;
        ColliderShape shape;
        glm::vec3 size;
        float radius;
        glm::vec3 offset;
    };
    // No fit in the table yields a size of 7 or a radius of 9, so finding them afterwards means
    // the field was not written.
    const glm::vec3 untouched(7.0f);
    // The plane's box is 0.02 thick and moved down by 0.01, which puts its top at y = 0. A mesh
    // asset takes precedence over the primitive: with bounds it gives a box even for Sphere,
    // without bounds the shape stays a capsule.
    const std::vector<Case> cases = {
        {"cube", MeshPrimitive::Cube, false, false, ColliderShape::Box, glm::vec3(1.0f), 9.0f, glm::vec3(0.0f)},
        {"sphere", MeshPrimitive::Sphere, false, false, ColliderShape::Sphere, untouched, 0.5f, glm::vec3(0.0f)},
        {"plane",
         MeshPrimitive::Plane,
         false,
         false,
         ColliderShape::Box,
         {1.0f, 0.02f, 1.0f},
         9.0f,
         {0.0f, -0.01f, 0.0f}},
        {"cylinder", MeshPrimitive::Cylinder, false, false, ColliderShape::Box, glm::vec3(1.0f), 9.0f, glm::vec3(0.0f)},
        {"unknown primitive", static_cast<MeshPrimitive>(9), false, false, ColliderShape::Capsule, untouched, 9.0f,
         glm::vec3(0.0f)},
        {"mesh with bounds",
         MeshPrimitive::Sphere,
         true,
         true,
         ColliderShape::Box,
         {2.0f, 0.01f, 4.0f},
         9.0f,
         {0.0f, 0.0f, 0.0f}},
        {"mesh without bounds", MeshPrimitive::Cube, true, false, ColliderShape::Capsule, untouched, 9.0f,
         glm::vec3(0.0f)},
    };
    // The box has no height, so its size of (2, 0, 4) is expected as (2, 0.01, 4).
    const Aabb bounds{{-1.0f, 0.0f, -2.0f}, {1.0f, 0.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset starts at 5 and is expected to be 0 even in rows that keep the shape, so it
        // is reset in every case. Height and trigger flag must survive.
        ColliderComponent collider{ColliderShape::Capsule, untouched, 9.0f, 3.0f, {5.0f, 5.0f, 5.0f}, true};
        MeshRendererComponent renderer;
        renderer.mesh = c.primitive;
        renderer.meshAsset = c.meshAsset ? "m.gltf#0" : "";
        fitColliderToMesh(collider, renderer, c.withBounds ? &bounds : nullptr);
        EXPECT_EQ(collider.shape, c.shape);
        expectNear(collider.size, c.size);
        EXPECT_FLOAT_EQ(collider.radius, c.radius);
        expectNear(collider.offset, c.offset);
        EXPECT_FLOAT_EQ(collider.height, 3.0f);
        EXPECT_TRUE(collider.isTrigger);
    }

    ColliderComponent offCentre;
    MeshRendererComponent mesh;
    mesh.meshAsset = "m.gltf#0";
    // The centre is ((1+3)/2, (2+6)/2, (3+3)/2) = (2, 4, 3) and becomes the offset. The flat z
    // extent is raised to 0.01 without moving that centre.
    const Aabb shifted{{1.0f, 2.0f, 3.0f}, {3.0f, 6.0f, 3.0f}};
    fitColliderToMesh(offCentre, mesh, &shifted);
    expectNear(offCentre.size, {2.0f, 4.0f, 0.01f});
    expectNear(offCentre.offset, {2.0f, 4.0f, 3.0f});
}

} // namespace
} // namespace orvane
