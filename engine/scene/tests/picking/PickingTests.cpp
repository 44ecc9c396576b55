/*
 * Checks how a point on screen becomes a picked entity. A camera view turns normalised device
 * coordinates into a world ray, the ray is tested against boxes, and pickEntity returns the entity
 * with the nearest hit or a null entity. The tests go from plain ray and box arithmetic to whole
 * scenes, then to a mesh whose bounds come from an asset library. World transforms are updated
 * after shapes are placed or changed and before the next pick.
 */
#include <orvane/scene/Picking.h>

#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/JobSystem.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/TempDir.h>

#include "VectorNear.h"

namespace orvane {
namespace {

using test::expectNear;

// Relies on createEntity having added a TransformComponent, which get then edits. Rotation is in
// degrees. World transforms are left as they were, so the caller updates them after its last
// shape.
Entity addShape(Scene& scene, const char* name, MeshPrimitive primitive, const glm::vec3& position,
                const glm::vec3& scale = glm::vec3(1.0f), const glm::vec3& rotation = glm::vec3(0.0f))
{
    const Entity entity = scene.createEntity(name);
    auto& transform = scene.registry().get<TransformComponent>(entity);
    transform.position = position;
    transform.scale = scale;
    transform.rotation = rotation;
    scene.registry().emplace<MeshRendererComponent>(entity).mesh = primitive;
    return entity;
}

// Where a world point appears in the view, in normalised device coordinates.
glm::vec2 ndcOf(const CameraView& view, const glm::vec3& world)
{
    // The divide by w applies the perspective, so w must not be zero: a point level with the
    // camera has no place on screen.
    const glm::vec4 clip = view.projection * view.view * glm::vec4(world, 1.0f);
    return glm::vec2(clip) / clip.w;
}

// A ray enters the box at the latest of its entries per axis. The grazing case meets x = -1 after
// 4 * sqrt(2) = 5.66 and z = -1 after 5 * sqrt(2) = 7.07, so the answer is sqrt(50). Touching a
// face counts as a hit, and a ray starting inside reports 0, not the distance to its exit.
TEST(Picking, SlabTestMeasuresTheEntryDistance)
{
    const Aabb box{glm::vec3(-1.0f), glm::vec3(1.0f)};
    struct Case {
        std::string name;
        Ray ray;
        std::optional<float> distance;
    };
    const std::vector<Case> cases = {
        {"from outside", {{-5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 4.0f},
        {"from inside", {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 0.0f},
        {"box behind", {{5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, std::nullopt},
        {"parallel on the top face", {{-5.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 4.0f},
        {"parallel just above", {{-5.0f, 1.0001f, 0.0f}, {1.0f, 0.0f, 0.0f}}, std::nullopt},
        {"grazing an edge", {{-5.0f, 1.0f, -6.0f}, glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f))}, std::sqrt(50.0f)},
        {"diagonal miss", {{-5.0f, 3.0f, 0.0f}, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f))}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<float> t = intersectRayAabb(c.ray, box);
        ASSERT_EQ(t.has_value(), c.distance.has_value());
        if (t) {
            EXPECT_NEAR(*t, *c.distance, 1e-4f);
        }
    }
}

TEST(Picking, RaysStartOnTheNearPlane)
{
    // An identity camera looks along -Z from the origin. Half of 90 degrees is 45, and tan 45 = 1
    // puts the edges of this square view as far sideways as forward.
    const CameraView view = makeCameraView(glm::mat4(1.0f), 90.0f, 0.1f, 1.0f);
    const Ray centre = rayFromNdc(view, {0.0f, 0.0f});
    expectNear(centre.origin, {0.0f, 0.0f, -0.1f});
    expectNear(centre.direction, {0.0f, 0.0f, -1.0f});
    // NDC y runs downwards: the top edge looks up, 45 degrees for a 90-degree view.
    const Ray top = rayFromNdc(view, {0.0f, -1.0f});
    expectNear(top.direction, glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f)));
    const Ray right = rayFromNdc(view, {1.0f, 0.0f});
    expectNear(right.direction, glm::normalize(glm::vec3(1.0f, 0.0f, -1.0f)));
}

// Each world point is projected to the screen and turned back into a ray. The bar reaches 2 along
// its turned axis and 0.5 across it: (1.2, 1.2) is 1.70 along and hits, (1.6, 1.6) is 2.26 along
// and misses, and (1.5, 0) is 1.06 off the axis and misses.
TEST(Picking, PicksAScaledRotatedCubeFromScreenPoints)
{
    Scene scene("Picking");
    // A 4 x 1 x 1 bar turned 45 degrees about Z.
    const Entity bar =
        addShape(scene, "Bar", MeshPrimitive::Cube, {0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 45.0f});
    scene.updateWorldTransforms();
    const CameraView view = makeCameraView(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 10.0f}), 60.0f, 0.1f, 1.0f);

    struct Case {
        std::string name;
        glm::vec3 worldPoint; // on the bar's front, z = 0.5
        bool hit;
    };
    const std::vector<Case> cases = {
        {"centre", {0.0f, 0.0f, 0.5f}, true},
        {"along the turned long axis, beyond a unit cube", {1.2f, 1.2f, 0.5f}, true},
        {"where an unturned bar would be", {1.5f, 0.0f, 0.5f}, false},
        {"across the bar", {1.2f, -1.2f, 0.5f}, false},
        {"beyond its end", {1.6f, 1.6f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ray ray = rayFromNdc(view, ndcOf(view, c.worldPoint));
        EXPECT_EQ(pickEntity(scene, ray, nullptr), c.hit ? bar : Entity(nullEntity));
    }
}

TEST(Picking, NearestWorldHitWinsAndHiddenOrUnknownShapesAreSkipped)
{
    Scene scene("Picking");
    EXPECT_TRUE(isNull(pickEntity(scene, Ray{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f}}, nullptr)));

    // Surfaces at z = 2.5 (small) and z = 3 (big, though its local entry distance is only 0.7).
    const Entity small = addShape(scene, "Small", MeshPrimitive::Cube, {0.0f, 0.0f, 2.0f});
    const Entity big = addShape(scene, "Big", MeshPrimitive::Cube, {0.0f, 0.0f, -2.0f}, glm::vec3(10.0f));
    // This shape and the next two sit nearer to the ray's start at z = 10 than both visible cubes,
    // so each would win the pick if it were considered.
    const Entity hidden = addShape(scene, "Hidden", MeshPrimitive::Cube, {0.0f, 0.0f, 6.0f});
    scene.registry().get<MeshRendererComponent>(hidden).visible = false;
    const Entity unknown = addShape(scene, "Unknown", static_cast<MeshPrimitive>(7), {0.0f, 0.0f, 7.0f});
    // Nearest of all, but flattened to nothing: its matrix has no inverse and it is skipped.
    addShape(scene, "Flat", MeshPrimitive::Cube, {0.0f, 0.0f, 8.0f}, {1.0f, 0.0f, 1.0f});
    scene.updateWorldTransforms();

    const Ray down{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f}};
    EXPECT_EQ(pickEntity(scene, down, nullptr), big);
    // Shrunk to 1, the big cube's top drops from z = 3 to z = -1.5. Its distance grows from 7 to
    // 11.5, and the small cube at 7.5 becomes nearest.
    scene.registry().get<TransformComponent>(big).scale = glm::vec3(1.0f);
    scene.updateWorldTransforms();
    EXPECT_EQ(pickEntity(scene, down, nullptr), small);

    EXPECT_TRUE(localBounds(scene, hidden, nullptr).has_value()) << "visibility does not matter for bounds";
    EXPECT_FALSE(localBounds(scene, unknown, nullptr).has_value());
    EXPECT_FALSE(localBounds(scene, scene.createEntity("Bare"), nullptr).has_value());

    // From inside the big cube, it is hit at distance 0.
    scene.registry().get<TransformComponent>(big).scale = glm::vec3(10.0f);
    scene.updateWorldTransforms();
    // The ray starts at z = 1, within the big cube's -7 to 3 and already past the small cube,
    // whose underside is at 1.5.
    EXPECT_EQ(pickEntity(scene, Ray{{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}}, nullptr), big);
}

// A plane's box has no thickness, so a ray gliding just above it would miss an exact test. Picking
// allows a small tolerance: a height of 0.0005 still hits and 0.002 does not.
TEST(Picking, FlatPlanesAreHitFromAboveAndAlongTheirSurface)
{
    Scene scene("Plane");
    const Entity plane = addShape(scene, "Ground", MeshPrimitive::Plane, {0.0f, 0.0f, 0.0f});
    scene.updateWorldTransforms();
    const Aabb bounds = *localBounds(scene, plane, nullptr);
    EXPECT_EQ(bounds.min.y, 0.0f);
    EXPECT_EQ(bounds.max.y, 0.0f);
    EXPECT_EQ(pickEntity(scene, Ray{{0.1f, 5.0f, 0.1f}, {0.0f, -1.0f, 0.0f}}, nullptr), plane);
    EXPECT_EQ(pickEntity(scene, Ray{{-5.0f, 0.0005f, 0.0f}, {1.0f, 0.0f, 0.0f}}, nullptr), plane);
    EXPECT_TRUE(isNull(pickEntity(scene, Ray{{-5.0f, 0.002f, 0.0f}, {1.0f, 0.0f, 0.0f}}, nullptr)));
}

// One triangle spanning (-2, -1, -0.5)..(2, 1, 0.5), buffer embedded.
constexpr const char* kTriangleGltf =
    R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
    R"(AAAAwAAAgL8AAAC/AAAAQAAAgD8AAAA/AAAAAAAAgD8AAAAA"}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
    R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[-2,-1,-0.5],)"
    R"("max":[2,1,0.5]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],)"
    R"("scenes":[{"nodes":[0]}],"scene":0})";

TEST(Picking, MeshAssetsArePickableOnceLoaded)
{
    test::TempDir project;
    std::ofstream(project / "tri.gltf", std::ios::binary) << kTriangleGltf;

    // The only worker waits at a gate, so the model's load stays pending until released.
    std::latch started(1);
    // Both latches are declared before the job system so that they outlive it and the job that
    // uses them.
    std::latch gate(1);
    JobSystem jobs(1);
    auto held = jobs.submit([&] {
        started.count_down();
        gate.wait();
    });
    // Without this wait the load could be queued before the gate job has taken the worker, and
    // might finish before the checks for a pending mesh.
    started.wait();
    std::optional<AssetLibrary> assets(std::in_place, project.path(), AssetLibraryOptions{.jobs = &jobs});

    Scene scene("Meshes");
    const Entity mesh = scene.createEntity("Triangle");
    scene.registry().emplace<MeshRendererComponent>(mesh).meshAsset = AssetLibrary::meshKey("tri.gltf", 0);
    scene.updateWorldTransforms();
    // x = 1.5 is outside a unit cube's half-width of 0.5 but inside the mesh's 2, so a hit needs
    // the mesh's own bounds.
    const Ray ray{{1.5f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f}};

    // Without a library a mesh asset has no bounds; the renderer's primitive does not stand in for
    // it.
    EXPECT_FALSE(localBounds(scene, mesh, nullptr).has_value());
    EXPECT_TRUE(isNull(pickEntity(scene, ray, nullptr)));
    EXPECT_TRUE(isNull(pickEntity(scene, ray, &*assets))) << "still loading";
    EXPECT_FALSE(localBounds(scene, mesh, &*assets).has_value());

    gate.count_down();
    assets->waitIdle();
    EXPECT_EQ(pickEntity(scene, ray, &*assets), mesh);
    const auto bounds = localBounds(scene, mesh, &*assets);
    ASSERT_TRUE(bounds.has_value());
    expectNear(bounds->min, {-2.0f, -1.0f, -0.5f});
    expectNear(bounds->max, {2.0f, 1.0f, 0.5f});

    scene.registry().get<MeshRendererComponent>(mesh).meshAsset = AssetLibrary::meshKey("tri.gltf", 5);
    EXPECT_TRUE(isNull(pickEntity(scene, ray, &*assets))) << "a failed mesh is skipped";
    assets.reset(); // before the job system it uses
}

} // namespace
} // namespace orvane
