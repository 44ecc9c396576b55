#include "scene/DrawGathering.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/JobSystem.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/gpu/Buffer.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldComponents.h>

#include "scene/LandscapeCache.h"

namespace orvane::render {
namespace {

// Stands in for a GPU buffer: only its presence matters (a skin buffer makes a mesh skinned).
class StandInBuffer final : public gpu::IBuffer {
public:
    std::uint32_t addRef() override { return ++references_; }
    std::uint32_t release() override
    {
        // The new count is copied to a local because the object, and the counter with it, is gone
        // after the delete.
        const std::uint32_t left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    const gpu::BufferDesc& getDesc() const override { return desc_; }

private:
    // Starts at 0, so the first holder has to call addRef. A release before that would wrap the
    // unsigned count to its largest value and the object would not be deleted.
    std::atomic<std::uint32_t> references_{0};
    gpu::BufferDesc desc_;
};

// A unit cube's bounds and triangles, without GPU buffers.
GpuMesh unitMesh(std::uint32_t triangles = 12)
{
    GpuMesh mesh;
    // Three indices make a triangle: the default 12 triangles give 36 indices, and the tests
    // expect the statistics to report 12 again.
    mesh.indexCount = triangles * 3;
    mesh.bounds = Aabb{glm::vec3(-0.5f), glm::vec3(0.5f)};
    return mesh;
}

// Answers gathering from meshes made in the test: primitives by value, assets by
// reference (none for an unknown one), textures by reference.
class StandInResources final : public DrawResources {
public:
    StandInResources()
    {
        for (int i = 0; i < 4; ++i) {
            primitives[i] = unitMesh();
        }
    }

    const GpuMesh* meshFor(const MeshRendererComponent& c, AssetLibrary* assets, bool) override
    {
        if (c.meshAsset.empty()) {
            // The mask keeps the index inside the four-element array whatever the enum value is: 3
            // stays 3, and 4 would wrap to 0.
            return &primitives[static_cast<int>(c.mesh) & 3];
        }
        // Without a library an asset mesh resolves to nothing, unless a test sets the flag to
        // exercise asset meshes while settings.assets stays null.
        if (assets == nullptr && !answerAssetsWithoutLibrary) {
            return nullptr;
        }
        const auto found = assetMeshes.find(c.meshAsset);
        return found == assetMeshes.end() ? nullptr : &found->second;
    }
    // Ignores the generator callback and hands out the same small mesh for every key. Each call
    // appends its key, repeated ones included, so a test comparing the whole vector also checks
    // how often a mesh was asked for.
    const GpuMesh* procedural(const std::string& key, std::uint64_t, const std::function<MeshData()>&) override
    {
        proceduralKeys.push_back(key);
        return &generated;
    }
    // A reference the test did not register gives kInvalidBindlessIndex, the same value the tests
    // expect in an untextured object's record.
    std::uint32_t textureIndex(AssetLibrary&, const std::string& reference, bool, bool) override
    {
        const auto found = textures.find(reference);
        return found == textures.end() ? kInvalidBindlessIndex : found->second;
    }
    ModelSurface modelSurface(AssetLibrary&, const std::string&) override { return {}; }

    GpuMesh primitives[4];
    GpuMesh generated = unitMesh(2);
    // A std::map keeps its elements where they are when others are inserted, so the mesh pointers
    // handed out by meshFor stay valid and can be compared by address.
    std::map<std::string, GpuMesh> assetMeshes;
    std::map<std::string, std::uint32_t> textures;
    std::vector<std::string> proceduralKeys;
    bool answerAssetsWithoutLibrary = false;
};

class DrawGatheringTest : public ::testing::Test {
protected:
    DrawGatheringTest()
    {
        // With 90 degrees and a square aspect the view reaches as far sideways as it is deep: at z
        // = -5 it spans x from -5 to 5. The test positions are chosen by this rule. The angle is
        // stored a second time in fovY, and the two must agree.
        camera.projection = perspectiveReverseZ(glm::radians(90.0f), 1.0f, 0.1f);
        camera.fovY = glm::radians(90.0f);
    }

    // An empty meshAsset selects the primitive. Only the local transform is written here; the
    // world matrix follows when gather updates the scene.
    Entity addMesh(glm::vec3 position, MeshPrimitive primitive = MeshPrimitive::Cube, std::string meshAsset = {})
    {
        const Entity entity = scene.createEntity("Mesh");
        MeshRendererComponent& renderer = scene.registry().emplace<MeshRendererComponent>(entity);
        renderer.mesh = primitive;
        renderer.meshAsset = std::move(meshAsset);
        scene.registry().get<TransformComponent>(entity).position = position;
        return entity;
    }

    // The returned items point at meshes owned by the fixture's resources, so the lists must not
    // outlive the fixture or the mesh entries they refer to.
    DrawLists gather(JobSystem* jobs = nullptr)
    {
        scene.updateWorldTransforms();
        DrawGatherInputs inputs;
        inputs.scene = &scene;
        inputs.camera = &camera;
        inputs.settings = &settings;
        inputs.frustum = Frustum::fromViewProjection(camera.projection * camera.view);
        // Incremented before use, so the first gather of a test runs as frame 1. The terrain test
        // relies on this when it ages the cache.
        inputs.frame = ++frame;
        inputs.jobs = jobs;
        DrawLists lists;
        // Cleared on each call so that a test gathering twice sees the counts of the second run
        // alone, not a sum.
        stats = {};
        gatherDraws(inputs, resources, landscape, lists, stats);
        return lists;
    }

    AssetLibrary library{std::filesystem::path()}; // answers nothing: the stand-ins answer for it
    Scene scene{"Draws"};
    CameraView camera; // at the origin looking down -Z
    RenderSettings settings;
    StandInResources resources;
    LandscapeCache landscape;
    SceneDrawStats stats;
    std::uint64_t frame = 0;
};

// At depth 5 the view is 5 units wide to each side, so the cube at x = 50 is rejected for its
// position and the one at z = 5 for lying behind the camera. That leaves one cube of 12 triangles.
// With culling off all three count as visible, and each has an object record.
TEST_F(DrawGatheringTest, FrustumCullingCountsWhatItRejectsOnlyWhenOn)
{
    addMesh({0.0f, 0.0f, -5.0f});
    addMesh({0.0f, 0.0f, 5.0f}); // behind the camera
    addMesh({50.0f, 0.0f, -5.0f}); // far to the right

    DrawLists lists = gather();
    EXPECT_EQ(stats.culledObjects, 2u);
    EXPECT_EQ(stats.visibleObjects, 1u);
    EXPECT_EQ(stats.triangles, 12u);
    EXPECT_EQ(lists.objects.size(), 1u) << "culled objects are kept only for shadows";
    EXPECT_TRUE(lists.shadowCasters.empty());

    settings.frustumCulling = false;
    lists = gather();
    EXPECT_EQ(stats.culledObjects, 0u);
    EXPECT_EQ(stats.visibleObjects, 3u);
    EXPECT_EQ(lists.objects.size(), 3u);
}

TEST_F(DrawGatheringTest, AdjacentObjectsOfOneMeshAndFlagsBecomeOneInstancedDraw)
{
    const Entity a = addMesh({-1.0f, 0.0f, -5.0f});
    const Entity b = addMesh({1.0f, 0.0f, -5.0f});
    addMesh({0.0f, 2.0f, -5.0f}, MeshPrimitive::Sphere);
    // The highlight ends up in the object's own record (params.x), not in the draw's flags, which
    // is why a highlighted cube can still share a draw with a plain one.
    settings.highlightEntities = {b};
    scene.registry().get<MeshRendererComponent>(a).doubleSided = true;

    DrawLists lists = gather();
    ASSERT_EQ(lists.visible.size(), 3u) << "a two-sided cube does not merge with a one-sided one";
    EXPECT_EQ(stats.visibleObjects, 3u);

    scene.registry().get<MeshRendererComponent>(a).doubleSided = false;
    lists = gather();
    EXPECT_EQ(stats.visibleObjects, 3u) << "counted before merging";
    ASSERT_EQ(lists.visible.size(), 2u);
    // The order of the two draws is not assumed; the cubes' draw is found by its mesh address.
    const DrawItem* cubes = lists.visible[0].mesh == &resources.primitives[0] ? &lists.visible[0] : &lists.visible[1];
    EXPECT_EQ(cubes->instanceCount, 2u);
    // Its two objects follow each other: both cubes, one of them highlighted.
    const GpuObject& first = lists.objects[cubes->firstInstance];
    const GpuObject& second = lists.objects[cubes->firstInstance + 1];
    // Either cube may come first, so the sum is compared: one highlighted and one plain record
    // give 1 + 0. The absolute x positions below allow for both orders in the same way.
    EXPECT_EQ(first.params.x + second.params.x, 1.0f);
    EXPECT_EQ(std::abs(first.world[3].x), 1.0f);
    EXPECT_EQ(std::abs(second.world[3].x), 1.0f);
}

TEST_F(DrawGatheringTest, ObjectsWithDifferentTexturesStillShareOneInstancedDraw)
{
    // Texture indices live in each object's record, so they never split a draw.
    int n = 0;
    for (const char* texture : {"a.png", "b.png"}) {
        const Entity entity = addMesh({n++ * 2.0f, 0.0f, -5.0f});
        scene.registry().get<MeshRendererComponent>(entity).baseColorTexture = texture;
    }
    resources.textures = {{"a.png", 3}, {"b.png", 7}};
    // Unlike most tests here, this one needs a library: without one, textures are not looked up
    // and both records would hold the invalid index.
    settings.assets = &library;

    const DrawLists lists = gather();
    ASSERT_EQ(lists.visible.size(), 1u);
    EXPECT_EQ(lists.visible[0].instanceCount, 2u);
    std::set<std::uint32_t> indices;
    for (const GpuObject& object : lists.objects) {
        // Collected in a set, so the check holds whichever object is gathered first.
        indices.insert(object.textures.x);
    }
    EXPECT_EQ(indices, (std::set<std::uint32_t>{3, 7}));
}

TEST_F(DrawGatheringTest, SkinnedMeshesAreNeverCulledAndTakeNoPipelineVariants)
{
    GpuMesh skinned = unitMesh();
    skinned.skinBuffer = gpu::BufferHandle(new StandInBuffer);
    resources.assetMeshes.emplace("rig.gltf#0", std::move(skinned));
    resources.answerAssetsWithoutLibrary = true;
    const Entity entity = addMesh({0.0f, 0.0f, 5.0f}, MeshPrimitive::Cube, "rig.gltf#0"); // behind the camera
    MeshRendererComponent& renderer = scene.registry().get<MeshRendererComponent>(entity);
    renderer.doubleSided = true;
    renderer.alphaCutoff = 0.5f;
    scene.registry().emplace<SkinComponent>(entity).skin = 0;
    addMesh({0.0f, 0.0f, -5.0f});

    const DrawLists lists = gather();
    // A rigid mesh at z = 5 would be counted as culled, as in the frustum test; the skinned one
    // has to be kept.
    EXPECT_EQ(stats.culledObjects, 0u);
    ASSERT_EQ(lists.visible.size(), 2u);
    const DrawItem& last = lists.visible.back();
    EXPECT_TRUE(last.mesh->skinned()) << "skinned draws come last";
    // Both the two-sided setting and the alpha cutoff were set on this renderer, yet neither may
    // show up in the flags of a skinned draw.
    EXPECT_EQ(last.flags, 0u);
    // Without an asset library the skin has no model: one identity joint, skinned flag 0.
    ASSERT_EQ(lists.joints.size(), 1u);
    EXPECT_EQ(lists.joints[0], glm::mat4(1.0f));
    const GpuObject& object = lists.objects[last.firstInstance];
    EXPECT_EQ(object.params.z, 0.0f) << "its first joint";
    EXPECT_EQ(object.params.w, 0.0f) << "its joints were not appended";
}

TEST_F(DrawGatheringTest, DetailLevelsFollowScreenCoverageAndTheBias)
{
    GpuMesh detailed = unitMesh(1000);
    detailed.lods.push_back(unitMesh(500));
    detailed.lods.push_back(unitMesh(250));
    resources.assetMeshes.emplace("rock.gltf#0", std::move(detailed));
    resources.answerAssetsWithoutLibrary = true;
    // At 200 units the 90-degree view is 400 units high, so the unit cube covers about 1/400 of
    // the picture, small enough for the last detail level.
    addMesh({0.0f, 0.0f, -200.0f}, MeshPrimitive::Cube, "rock.gltf#0"); // small and far away
    // Taken from the map because the local mesh has been moved from, and because the draw items
    // point at the map's copy.
    const GpuMesh& base = resources.assetMeshes.at("rock.gltf#0");

    DrawLists lists = gather();
    ASSERT_EQ(lists.visible.size(), 1u);
    EXPECT_EQ(lists.visible[0].mesh, &base.lods[1]) << "the coarsest level";
    EXPECT_EQ(stats.reducedDetailObjects, 1u);
    EXPECT_EQ(stats.triangles, 250u);

    // A bias of 0 keeps the full mesh even for an object this small.
    settings.lodBias = 0.0f;
    lists = gather();
    EXPECT_EQ(lists.visible[0].mesh, &base);
    EXPECT_EQ(stats.reducedDetailObjects, 0u);
}

TEST_F(DrawGatheringTest, WithoutAnAssetLibraryOnlyPrimitivesDraw)
{
    resources.assetMeshes.emplace("box.gltf#0", unitMesh());
    const Entity textured = addMesh({0.0f, 0.0f, -5.0f});
    scene.registry().get<MeshRendererComponent>(textured).baseColorTexture = "wood.png";
    resources.textures = {{"wood.png", 4}};
    addMesh({2.0f, 0.0f, -5.0f}, MeshPrimitive::Cube, "box.gltf#0");
    const Entity hidden = addMesh({-2.0f, 0.0f, -5.0f});
    scene.registry().get<MeshRendererComponent>(hidden).visible = false;

    const DrawLists lists = gather();
    ASSERT_EQ(lists.visible.size(), 1u);
    EXPECT_EQ(lists.objects.size(), 1u);
    EXPECT_EQ(lists.objects[0].textures, glm::uvec4(kInvalidBindlessIndex)) << "untextured";
}

TEST_F(DrawGatheringTest, AnEmptySceneGivesOneDefaultObjectAndOneIdentityJoint)
{
    const DrawLists lists = gather();
    ASSERT_EQ(lists.objects.size(), 1u);
    const GpuObject standard;
    // Compares the records byte for byte, so a single field that differs from a
    // default-constructed GpuObject fails the test.
    EXPECT_EQ(std::memcmp(&lists.objects[0], &standard, sizeof(GpuObject)), 0);
    ASSERT_EQ(lists.joints.size(), 1u);
    EXPECT_EQ(lists.joints[0], glm::mat4(1.0f));
    EXPECT_TRUE(lists.visible.empty());
}

// The decal's opacity of 3 is limited to 1, and its position at z = -4 appears as +4 in the
// inverse matrix. The second decal, at z = 10, lies behind the camera and is left out without
// raising the culled count. The water's width 4 and length 2 become the scale on its x and z axes,
// and its wave height of 0.5 goes to params.x.
TEST_F(DrawGatheringTest, DecalsAndWaterBecomeObjectsOfTheirOwn)
{
    const Entity decal = scene.createEntity("Decal");
    scene.registry().emplace<DecalComponent>(decal).opacity = 3.0f;
    scene.registry().get<TransformComponent>(decal).position = {0.0f, 0.0f, -4.0f};
    const Entity hiddenDecal = scene.createEntity("Decal behind");
    scene.registry().emplace<DecalComponent>(hiddenDecal);
    scene.registry().get<TransformComponent>(hiddenDecal).position = {0.0f, 0.0f, 10.0f};
    const Entity water = scene.createEntity("Water");
    WaterComponent& surface = scene.registry().emplace<WaterComponent>(water);
    surface.width = 4.0f;
    surface.length = 2.0f;
    surface.waveHeight = 0.5f;
    scene.registry().get<TransformComponent>(water).position = {0.0f, -1.0f, -10.0f};

    const DrawLists lists = gather();
    ASSERT_EQ(lists.decals.size(), 1u);
    const GpuObject& d = lists.objects[lists.decals[0]];
    EXPECT_EQ(d.baseColorMetallic.w, 1.0f) << "opacity clamped";
    EXPECT_EQ(d.normalMatrix[3], glm::vec4(0.0f, 0.0f, 4.0f, 1.0f)) << "the inverse of the world matrix";
    ASSERT_EQ(lists.water.size(), 1u);
    const GpuObject& w = lists.objects[lists.water[0]];
    EXPECT_EQ(w.world[0].x, 4.0f);
    EXPECT_EQ(w.world[2].z, 2.0f);
    EXPECT_EQ(w.params, glm::vec4(0.5f, 8.0f, 1.0f, 3.0f));
    EXPECT_EQ(lists.waterMesh, &resources.generated);
    EXPECT_EQ(resources.proceduralKeys, std::vector<std::string>{"water:grid"});
    EXPECT_EQ(stats.culledObjects, 0u) << "only draw sources count";
}

TEST_F(DrawGatheringTest, TerrainIsDrawnWithItsPatternAndCachedAsALandscapeEntry)
{
    const Entity terrain = scene.createEntity("Terrain");
    TerrainComponent& component = scene.registry().emplace<TerrainComponent>(terrain);
    component.resolution = 2;
    component.rockColor = {1.0f, 0.25f, 0.0f};
    component.texture = "grass.png";
    // With culling off the terrain is drawn wherever it lies relative to the camera, so the test
    // does not depend on its bounds.
    settings.frustumCulling = false;

    const DrawLists lists = gather();
    ASSERT_EQ(lists.visible.size(), 1u);
    EXPECT_EQ(resources.proceduralKeys, std::vector<std::string>{"terrain:" + scene.uuidOf(terrain).toString()});
    const GpuObject& object = lists.objects[0];
    EXPECT_EQ(object.params.y, 3.0f);
    // The packed colour travels as a float. It takes at most 24 bits, which a float holds exactly;
    // here it is 255 + 128 * 256 = 33023.
    EXPECT_EQ(object.params.z, static_cast<float>(255u | (128u << 8)));
    EXPECT_EQ(object.emissiveRoughness.w, 0.92f);
    EXPECT_EQ(glm::vec3(object.baseColorMetallic), component.grassColor);
    EXPECT_EQ(landscape.size(), 1u);

    // An entry unused for 300 frames is dropped.
    scene.destroyEntity(terrain);
    // The terrain was last used in frame 1. Adding 299 and gather's own step gives frame 301, an
    // age of 300, at which the entry is still there; the next gather, at an age of 301, drops it.
    frame += 299;
    gather();
    EXPECT_EQ(landscape.size(), 1u);
    gather();
    EXPECT_EQ(landscape.size(), 0u);
}

TEST_F(DrawGatheringTest, ParallelPreparationGivesTheSameListsAsOneThread)
{
    // At depth 30 the view spans 30 units to each side, and x runs from -20 to 19 and y from -20
    // to 17, so only the 215 objects at z = 30 can be culled. Neighbouring objects use different
    // primitives, so the four final draws show that equal meshes were brought together before
    // merging.
    for (int i = 0; i < 1500; ++i) {
        const float z = i % 7 == 0 ? 30.0f : -30.0f; // every seventh behind the camera
        addMesh({static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 20.0f, z},
                static_cast<MeshPrimitive>(i % 4));
    }
    const DrawLists alone = gather();
    // Copied because the second gather clears the stats.
    const SceneDrawStats aloneStats = stats;
    const DrawLists parallel = gather(&JobSystem::global());
    ASSERT_EQ(parallel.objects.size(), alone.objects.size());
    // Requires the same records in the same order, not merely the same set. The size is asserted
    // first because the comparison reads that many bytes from both arrays.
    EXPECT_EQ(std::memcmp(parallel.objects.data(), alone.objects.data(), alone.objects.size() * sizeof(GpuObject)), 0);
    ASSERT_EQ(parallel.visible.size(), alone.visible.size());
    EXPECT_EQ(parallel.visible.size(), 4u) << "equal meshes lie together and merge";
    EXPECT_EQ(stats.culledObjects, aloneStats.culledObjects);
    EXPECT_GT(stats.culledObjects, 0u);
}

TEST(InstanceMergingTest, MergesOnlyRunsOfOneMeshAndFlagsWithFollowingObjects)
{
    // The two meshes have equal contents and differ only by address, which is what must keep their
    // draws apart.
    const GpuMesh a;
    const GpuMesh b;
    const auto item = [](const GpuMesh* mesh, std::uint32_t first, std::uint8_t flags = 0) {
        DrawItem d;
        d.mesh = mesh;
        d.firstInstance = first;
        d.flags = flags;
        return d;
    };
    std::vector<DrawItem> items = {item(&a, 0), item(&a, 1), item(&a, 2), item(&a, 4), item(&a, 5, kDrawTwoSided),
                                   item(&b, 6), item(&b, 7)};
    // Marks only the second item of the b pair, so the flag must be carried over into the merged
    // draw that starts at the first.
    items[6].materialTextures = true;
    mergeInstances(items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].instanceCount, 3u);
    EXPECT_FALSE(items[0].materialTextures);
    EXPECT_TRUE(items[3].materialTextures) << "one of its objects reads a material texture";
    EXPECT_EQ(items[1].firstInstance, 4u) << "object 3 is missing: a new draw";
    EXPECT_EQ(items[1].instanceCount, 1u);
    EXPECT_EQ(items[2].flags, kDrawTwoSided);
    EXPECT_EQ(items[3].instanceCount, 2u);
}

// Each channel is limited to 0..1, its root taken and scaled to 8 bits, red lowest. 0.25 has the
// root 0.5, which gives 127.5 and rounds to 128. In the second colour 2 counts as 1 and -1 as 0,
// so the negative channel gives no invalid root.
TEST(InstanceMergingTest, RockColourPacksSquareRootsOfTheClampedChannels)
{
    EXPECT_EQ(packRockColor({1.0f, 0.25f, 0.0f}), 255u | (128u << 8));
    EXPECT_EQ(packRockColor({2.0f, -1.0f, 1.0f}), 255u | (255u << 16));
}

} // namespace
} // namespace orvane::render
