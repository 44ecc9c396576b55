// The template catalogue, the starter scenes and the template script files.

#include <orvane/project/ProjectTemplate.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/scene/BuiltinComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/Files.h>

namespace orvane {
namespace {

// Every entity as "Parent/Child" path of names, in hierarchy pre-order (the
// creation order of the templates, since children follow their parents).
std::vector<std::string> outline(const Scene& scene)
{
    std::vector<std::string> paths;
    // Entities still to visit, each with the path of its parent ending in a slash, or nothing for
    // a root. The last one in is visited first.
    std::vector<std::pair<Entity, std::string>> pending;
    // Pushed in reverse so that the first root is on top and is visited first; the children below
    // are pushed in reverse for the same reason.
    for (auto root = scene.roots().rbegin(); root != scene.roots().rend(); ++root) {
        pending.emplace_back(*root, "");
    }
    while (!pending.empty()) {
        // Copies the pair before pop_back destroys it; a reference here would dangle while the
        // name and the children are read.
        const auto [entity, prefix] = pending.back();
        pending.pop_back();
        const std::string path = prefix + scene.nameOf(entity);
        paths.push_back(path);
        const std::vector<Entity>& children = scene.childrenOf(entity);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            // Passes the finished path down, so "Cube" under "Props" becomes "Props/Cube".
            pending.emplace_back(*child, path + "/");
        }
    }
    return paths;
}

// The first entity at that "Parent/Child" path.
Entity entityAt(const Scene& scene, const std::string& path)
{
    // outline() gives the paths but not the entities, so the walk is repeated below in the same
    // order and both lists are matched by index. A change to the order in one walk has to be made
    // in the other too, or the wrong entity is returned.
    const std::vector<std::string> paths = outline(scene);
    std::vector<Entity> order;
    std::vector<Entity> pending(scene.roots().rbegin(), scene.roots().rend());
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        order.push_back(entity);
        const std::vector<Entity>& children = scene.childrenOf(entity);
        // Appending the reversed range puts the first child on top of the stack, as the loop in
        // outline() does.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Paths need not be unique: "Coins/Coin" occurs eight times in the platformer, and the
        // first of them is returned.
        if (paths[i] == path) {
            return order[i];
        }
    }
    // Records a failure without ending the test, so the caller goes on with nullEntity and further
    // failures may follow from this one.
    ADD_FAILURE() << "no entity at " << path;
    return nullEntity;
}

// Compares with a small tolerance, since positions and matrix entries may come out of float
// arithmetic that does not land exactly on the written decimal.
void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The defaults are checked like any other value: a call that gives just a position also requires
// no rotation and a scale of 1.
void expectTransform(const Scene& scene, Entity entity, glm::vec3 position, glm::vec3 rotation = glm::vec3(0.0f),
                     glm::vec3 scale = glm::vec3(1.0f))
{
    const auto& transform = scene.registry().get<TransformComponent>(entity);
    expectNear(transform.position, position);
    expectNear(transform.rotation, rotation);
    expectNear(transform.scale, scale);
}

void expectSurface(const Scene& scene, Entity entity, MeshPrimitive mesh, glm::vec3 color, float metallic,
                   float roughness)
{
    const auto* renderer = scene.registry().tryGet<MeshRendererComponent>(entity);
    // Ends this helper only; the calling test carries on. It keeps a missing renderer from being
    // dereferenced in the lines below.
    ASSERT_NE(renderer, nullptr);
    // Pattern and emission are not part of this check; the tests for the ground and the coins look
    // at those themselves.
    EXPECT_EQ(renderer->mesh, mesh);
    expectNear(renderer->baseColor, color);
    EXPECT_FLOAT_EQ(renderer->metallic, metallic);
    EXPECT_FLOAT_EQ(renderer->roughness, roughness);
}

TEST(ProjectTemplates, CatalogueListsTheFiveTemplatesInOrder)
{
    const auto catalogue = projectTemplates();
    // The loop below uses the catalogue's index on a list of five, so a longer catalogue must stop
    // here.
    ASSERT_EQ(catalogue.size(), 5U);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"empty", "Empty"},
        {"basic", "Basic Scene"},
        {"showcase", "Material Showcase"},
        {"physics", "Physics Playground"},
        {"platformer", "Platformer"},
    };
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        // The position in the catalogue equals the enumerator's value. The camera test further
        // down relies on this, as it uses the value as an index into a table in the same order.
        EXPECT_EQ(static_cast<std::size_t>(catalogue[i].value), i);
        EXPECT_EQ(catalogue[i].id, expected[i].first);
        EXPECT_EQ(catalogue[i].title, expected[i].second);
        EXPECT_FALSE(std::string(catalogue[i].description).empty());
    }
    // The physics we ship is Bullet's.
    EXPECT_EQ(std::string(catalogue[3].description),
              "Rigid bodies on Bullet Physics: a tower of crates, rolling balls and a spinning paddle. Press Play.");
}

TEST(ProjectTemplates, FindsTemplatesByTheirExactId)
{
    for (const ProjectTemplateInfo& info : projectTemplates()) {
        // Compares addresses, not contents: the search has to return the entry inside the
        // catalogue, and projectTemplates() has to refer to the same storage on each call.
        EXPECT_EQ(findProjectTemplate(info.id), &info);
    }
    // Letter case, surrounding spaces, a mere prefix and a title in place of the id all miss.
    for (const std::string id : {"Platformer", "platformer ", " platformer", "", "plat", "Basic Scene"}) {
        SCOPED_TRACE("'" + id + "'");
        EXPECT_EQ(findProjectTemplate(id), nullptr);
    }
    // Six characters, the last a zero byte. A comparison that stops at the first zero byte would
    // take this for "empty".
    EXPECT_EQ(findProjectTemplate(std::string("empty\0", 6)), nullptr);
}

TEST(ProjectTemplates, EachSceneHasItsEntitiesInOrder)
{
    using Paths = std::vector<std::string>;
    // Two rows of six spheres, named after metallic (M) and roughness (R). With the four entities
    // above them that makes 16.
    const Paths showcase = {"Sun",
                            "Main Camera",
                            "Ground",
                            "Material Grid",
                            "Material Grid/Sphere M0 R0.1",
                            "Material Grid/Sphere M0 R0.2",
                            "Material Grid/Sphere M0 R0.4",
                            "Material Grid/Sphere M0 R0.6",
                            "Material Grid/Sphere M0 R0.8",
                            "Material Grid/Sphere M0 R1.0",
                            "Material Grid/Sphere M1 R0.1",
                            "Material Grid/Sphere M1 R0.2",
                            "Material Grid/Sphere M1 R0.4",
                            "Material Grid/Sphere M1 R0.6",
                            "Material Grid/Sphere M1 R0.8",
                            "Material Grid/Sphere M1 R1.0"};
    // Crates are named by level and then by place in the level: six levels of two give 12, and the
    // five balls have their own group.
    const Paths physics = {"Sun",
                           "Main Camera",
                           "Ground",
                           "Crate Tower",
                           "Crate Tower/Crate 0-0",
                           "Crate Tower/Crate 0-1",
                           "Crate Tower/Crate 1-0",
                           "Crate Tower/Crate 1-1",
                           "Crate Tower/Crate 2-0",
                           "Crate Tower/Crate 2-1",
                           "Crate Tower/Crate 3-0",
                           "Crate Tower/Crate 3-1",
                           "Crate Tower/Crate 4-0",
                           "Crate Tower/Crate 4-1",
                           "Crate Tower/Crate 5-0",
                           "Crate Tower/Crate 5-1",
                           "Balls",
                           "Balls/Ball 0",
                           "Balls/Ball 1",
                           "Balls/Ball 2",
                           "Balls/Ball 3",
                           "Balls/Ball 4",
                           "Spinning Paddle"};
    // The eight coins share one name, so their number and place are checked here but not which is
    // which. The camera comes last in this scene, after the player.
    const Paths platformer = {"Sun",        "Ground",     "Platform 1",  "Platform 2", "Platform 3",
                              "Bridge",     "Tower",      "Coins",       "Coins/Coin", "Coins/Coin",
                              "Coins/Coin", "Coins/Coin", "Coins/Coin",  "Coins/Coin", "Coins/Coin",
                              "Coins/Coin", "Player",     "Player/Body", "Main Camera"};
    const std::vector<std::pair<ProjectTemplate, Paths>> cases = {
        {ProjectTemplate::Empty, {"Sun", "Main Camera"}},
        {ProjectTemplate::Basic,
         {"Sun", "Main Camera", "Ground", "Props", "Props/Cube", "Props/Sphere", "Props/Cylinder", "Fill Light"}},
        {ProjectTemplate::Showcase, showcase},
        {ProjectTemplate::Physics, physics},
        {ProjectTemplate::Platformer, platformer},
    };
    for (const auto& [templ, paths] : cases) {
        SCOPED_TRACE(static_cast<int>(templ));
        // The scene is owned by this pointer, so entities and component references taken from it
        // in these tests are valid only while it lives.
        const std::unique_ptr<Scene> scene = createTemplateScene(templ);
        EXPECT_EQ(scene->name(), "Main");
        EXPECT_EQ(outline(*scene), paths);
        // outline() sees only what can be reached from the roots; the total count catches an
        // entity that hangs outside the hierarchy.
        EXPECT_EQ(scene->entityCount(), paths.size());
    }
}

TEST(ProjectTemplates, EverySceneHasTheSunAndOnePrimaryCamera)
{
    // Position and rotation of the main camera, in the order of the enumeration, because the loop
    // looks them up by the template's value. A new template needs its row at the matching place.
    const std::vector<std::pair<glm::vec3, glm::vec3>> cameras = {
        {{0.0f, 2.0f, 6.0f}, {-12.0f, 0.0f, 0.0f}},  {{0.0f, 2.5f, 7.0f}, {-15.0f, 0.0f, 0.0f}},
        {{0.0f, 3.2f, 9.5f}, {-14.0f, 0.0f, 0.0f}},  {{7.0f, 4.5f, 9.0f}, {-20.0f, 38.0f, 0.0f}},
        {{0.0f, 4.5f, 10.0f}, {-22.0f, 0.0f, 0.0f}},
    };
    for (const ProjectTemplateInfo& info : projectTemplates()) {
        SCOPED_TRACE(info.id);
        const std::unique_ptr<Scene> scene = createTemplateScene(info.value);
        const Registry& registry = scene->registry();

        std::size_t cameraCount = 0;
        // Counts the camera components separately, since primaryCamera() returns a single entity
        // and would not reveal a second camera.
        registry.view<CameraComponent>().each([&](Entity) { ++cameraCount; });
        EXPECT_EQ(cameraCount, 1U);
        const Entity camera = scene->primaryCamera();
        // Stops here if another entity is primary, as the component read next is expected on the
        // main camera.
        ASSERT_EQ(scene->nameOf(camera), "Main Camera");
        const auto& lens = registry.get<CameraComponent>(camera);
        EXPECT_FLOAT_EQ(lens.fov, 60.0f);
        EXPECT_FLOAT_EQ(lens.near, 0.05f);
        EXPECT_TRUE(lens.primary);
        const auto& [position, rotation] = cameras[static_cast<std::size_t>(info.value)];
        expectTransform(*scene, camera, position, rotation);

        const Entity sun = entityAt(*scene, "Sun");
        // The sun is the same in each template, so its expected values stand here and not in the
        // camera table.
        expectTransform(*scene, sun, {0.0f, 10.0f, 0.0f}, {-38.0f, 40.0f, 0.0f});
        const auto& light = registry.get<LightComponent>(sun);
        EXPECT_EQ(light.type, LightType::Directional);
        expectNear(light.color, {1.0f, 0.93f, 0.84f});
        EXPECT_FLOAT_EQ(light.intensity, 3.6f);
        EXPECT_FALSE(light.castShadows);

        // World transforms are computed: the sun's world position is its position.
        expectNear(glm::vec3(registry.get<WorldTransformComponent>(sun).matrix[3]), {0.0f, 10.0f, 0.0f});
    }
}

TEST(ProjectTemplates, GroundIsAStaticGridPlane)
{
    // Basic and Physics share a plane of 1000 units, while the platformer's measures 60, which
    // leaves an edge near enough to reach.
    for (const auto& [templ, size] :
         {std::pair{ProjectTemplate::Basic, 1000.0f}, std::pair{ProjectTemplate::Physics, 1000.0f},
          std::pair{ProjectTemplate::Platformer, 60.0f}}) {
        SCOPED_TRACE(static_cast<int>(templ));
        const std::unique_ptr<Scene> scene = createTemplateScene(templ);
        const Entity ground = entityAt(*scene, "Ground");
        expectTransform(*scene, ground, glm::vec3(0.0f), glm::vec3(0.0f), {size, 1.0f, size});
        expectSurface(*scene, ground, MeshPrimitive::Plane, {0.42f, 0.42f, 0.43f}, 0.0f, 0.85f);
        EXPECT_EQ(scene->registry().get<MeshRendererComponent>(ground).pattern, SurfacePattern::Grid);
        const auto& collider = scene->registry().get<ColliderComponent>(ground);
        EXPECT_EQ(collider.shape, ColliderShape::Box);
        expectNear(collider.size, {1.0f, 0.02f, 1.0f});
        // The box is 0.02 thick and sits 0.01 lower, so its top is at -0.01 + 0.01 = 0, level with
        // the visible plane. Without the offset, things would come to rest 0.01 above it.
        expectNear(collider.offset, {0.0f, -0.01f, 0.0f});
        // A collider without a rigid body is how these scenes make something solid that does not
        // move; the platformer's bridge is checked for the same.
        EXPECT_EQ(scene->registry().tryGet<RigidBodyComponent>(ground), nullptr);
    }
}

TEST(ProjectTemplates, BasicSceneHasItsPropsAndFillLight)
{
    const std::unique_ptr<Scene> scene = createTemplateScene(ProjectTemplate::Basic);
    const Registry& registry = scene->registry();

    const Entity cube = entityAt(*scene, "Props/Cube");
    // The heights of the props are half their scale in y: 0.5 for the cube, 0.75 for the sphere
    // scaled 1.5 and 0.6 for the cylinder scaled 1.2. Meshes one unit tall therefore stand on the
    // ground at 0, and a change of scale needs the height changed too.
    expectTransform(*scene, cube, {-1.8f, 0.5f, 0.0f}, {0.0f, 25.0f, 0.0f});
    expectSurface(*scene, cube, MeshPrimitive::Cube, {0.85f, 0.25f, 0.18f}, 0.0f, 0.4f);
    // The cube is the prop that turns: its rotator works about the vertical axis, on top of the 25
    // degrees it starts with.
    expectNear(registry.get<RotatorComponent>(cube).axis, {0.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(registry.get<RotatorComponent>(cube).speed, 45.0f);

    const Entity sphere = entityAt(*scene, "Props/Sphere");
    expectTransform(*scene, sphere, {0.0f, 0.75f, 0.0f}, glm::vec3(0.0f), glm::vec3(1.5f));
    expectSurface(*scene, sphere, MeshPrimitive::Sphere, {0.95f, 0.78f, 0.35f}, 1.0f, 0.25f);

    const Entity cylinder = entityAt(*scene, "Props/Cylinder");
    expectTransform(*scene, cylinder, {1.8f, 0.6f, 0.0f}, glm::vec3(0.0f), {1.0f, 1.2f, 1.0f});
    expectSurface(*scene, cylinder, MeshPrimitive::Cylinder, {0.2f, 0.45f, 0.85f}, 0.0f, 0.6f);

    const Entity fill = entityAt(*scene, "Fill Light");
    expectTransform(*scene, fill, {2.5f, 2.0f, 2.5f});
    const auto& light = registry.get<LightComponent>(fill);
    EXPECT_EQ(light.type, LightType::Point);
    expectNear(light.color, {0.4f, 0.6f, 1.0f});
    EXPECT_FLOAT_EQ(light.intensity, 12.0f);
    EXPECT_FLOAT_EQ(light.range, 8.0f);

    // Grouping entities carry nothing but the built-in components.
    const nlohmann::json props = SceneSerializer::entityToJson(*scene, entityAt(*scene, "Props"));
    EXPECT_EQ(props["components"].size(), 1U) << props.dump(); // the transform
}

TEST(ProjectTemplates, ShowcaseSweepsMetallicAndRoughness)
{
    const std::unique_ptr<Scene> scene = createTemplateScene(ProjectTemplate::Showcase);
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::vec3 color;
        float metallic;
        float roughness;
    };
    // Six columns from -3.125 to 3.125 are 1.25 apart, so R0.6 in the fourth column is at -3.125 +
    // 3 * 1.25 = 0.625. The M1 row lies 1.25 above the M0 row, at 1.75. The label is not the exact
    // roughness: the sphere called R0.1 has 0.05.
    const std::vector<Case> cases = {
        {"Sphere M0 R0.1", {-3.125f, 0.5f, 0.0f}, {0.75f, 0.12f, 0.1f}, 0.0f, 0.05f},
        {"Sphere M0 R1.0", {3.125f, 0.5f, 0.0f}, {0.75f, 0.12f, 0.1f}, 0.0f, 1.0f},
        {"Sphere M1 R0.6", {0.625f, 1.75f, 0.0f}, {0.95f, 0.8f, 0.45f}, 1.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity sphere = entityAt(*scene, std::string("Material Grid/") + c.name);
        expectTransform(*scene, sphere, c.position);
        expectSurface(*scene, sphere, MeshPrimitive::Sphere, c.color, c.metallic, c.roughness);
    }
}

TEST(ProjectTemplates, PhysicsSceneHasCratesBallsAndAPaddle)
{
    const std::unique_ptr<Scene> scene = createTemplateScene(ProjectTemplate::Physics);
    const Registry& registry = scene->registry();

    // Levels alternate between the x and the z axis so that the tower interlocks.
    struct CrateCase {
        const char* name;
        glm::vec3 position;
    };
    // Crates lie 0.51 to each side of the middle, so two of them, each 1 wide, leave a gap of 0.02
    // and do not start in contact with each other. The centre of level n is at n + 0.5, which
    // gives 5.5 for level 5. Odd levels are offset along z instead of x.
    for (const CrateCase& c :
         {CrateCase{"Crate 0-0", {-0.51f, 0.5f, 0.0f}}, CrateCase{"Crate 0-1", {0.51f, 0.5f, 0.0f}},
          CrateCase{"Crate 1-0", {0.0f, 1.5f, -0.51f}}, CrateCase{"Crate 5-1", {0.0f, 5.5f, 0.51f}}}) {
        SCOPED_TRACE(c.name);
        const Entity crate = entityAt(*scene, std::string("Crate Tower/") + c.name);
        expectTransform(*scene, crate, c.position);
        expectSurface(*scene, crate, MeshPrimitive::Cube, {0.5f, 0.33f, 0.18f}, 0.0f, 0.8f);
        EXPECT_EQ(registry.get<ColliderComponent>(crate).shape, ColliderShape::Box);
        // The collider has the size of the unscaled crate, so the solid box and the drawn cube
        // agree.
        expectNear(registry.get<ColliderComponent>(crate).size, glm::vec3(1.0f));
        const auto& body = registry.get<RigidBodyComponent>(crate);
        EXPECT_EQ(body.motion, BodyMotion::Dynamic);
        EXPECT_FLOAT_EQ(body.mass, 8.0f);
        EXPECT_FLOAT_EQ(body.restitution, 0.1f);
    }

    const Entity ball = entityAt(*scene, "Balls/Ball 4");
    expectTransform(*scene, ball, {-1.6f, 9.6f, 0.9f});
    expectSurface(*scene, ball, MeshPrimitive::Sphere, {0.95f, 0.17f, 0.12f}, 0.0f, 0.35f);
    EXPECT_EQ(registry.get<ColliderComponent>(ball).shape, ColliderShape::Sphere);
    EXPECT_FLOAT_EQ(registry.get<ColliderComponent>(ball).radius, 0.5f);
    const auto& ballBody = registry.get<RigidBodyComponent>(ball);
    EXPECT_EQ(ballBody.motion, BodyMotion::Dynamic);
    EXPECT_FLOAT_EQ(ballBody.mass, 2.0f);
    // The balls are lighter than the crates, 2 against 8, and bounce more, 0.45 against 0.1.
    EXPECT_FLOAT_EQ(ballBody.restitution, 0.45f);

    const Entity paddle = entityAt(*scene, "Spinning Paddle");
    expectTransform(*scene, paddle, {3.3f, 0.6f, 0.0f}, glm::vec3(0.0f), {6.0f, 0.5f, 0.4f});
    expectSurface(*scene, paddle, MeshPrimitive::Cube, {0.85f, 0.85f, 0.9f}, 1.0f, 0.3f);
    // A kinematic body is moved by its transform and pushes dynamic bodies without being pushed
    // back, so the rotator keeps turning the paddle whatever the crates and balls do.
    EXPECT_EQ(registry.get<RigidBodyComponent>(paddle).motion, BodyMotion::Kinematic);
    EXPECT_FLOAT_EQ(registry.get<RigidBodyComponent>(paddle).mass, 1.0f);
    EXPECT_FLOAT_EQ(registry.get<RotatorComponent>(paddle).speed, 40.0f);
    expectNear(registry.get<RotatorComponent>(paddle).axis, {0.0f, 1.0f, 0.0f});
}

TEST(ProjectTemplates, PlatformerSceneIsPlayable)
{
    const std::unique_ptr<Scene> scene = createTemplateScene(ProjectTemplate::Platformer);
    const Registry& registry = scene->registry();

    // Only the fog differs from a fresh scene's environment.
    EnvironmentSettings expected;
    expected.fogDensity = 0.004f;
    // Compares the JSON form, which covers each setting the serializer writes without naming them
    // here, so one that is added to it later is checked as well.
    EXPECT_EQ(SceneSerializer::environmentToJson(scene->environment()), SceneSerializer::environmentToJson(expected));

    const Entity bridge = entityAt(*scene, "Bridge");
    expectTransform(*scene, bridge, {-3.0f, 2.0f, -9.5f}, glm::vec3(0.0f), {9.0f, 0.4f, 1.6f});
    expectSurface(*scene, bridge, MeshPrimitive::Cube, {0.45f, 0.3f, 0.18f}, 0.0f, 0.7f);
    expectNear(registry.get<ColliderComponent>(bridge).size, glm::vec3(1.0f));
    // The bridge is solid through its collider alone; with a dynamic body it would fall.
    EXPECT_EQ(registry.tryGet<RigidBodyComponent>(bridge), nullptr);

    // Taken from the group's children, because the eight coins share a path and entityAt would
    // return the first one each time.
    const std::vector<Entity>& coins = scene->childrenOf(entityAt(*scene, "Coins"));
    // Also guards front() and back() below, which are undefined on an empty list.
    ASSERT_EQ(coins.size(), 8U);
    // The scale of 0.12 in y flattens the cylinder to a disc, and the quarter turn about x stands
    // it on its edge.
    expectTransform(*scene, coins.front(), {0.0f, 1.0f, -4.0f}, {90.0f, 0.0f, 0.0f}, {0.6f, 0.12f, 0.6f});
    expectTransform(*scene, coins.back(), {-4.0f, 1.0f, 2.0f}, {90.0f, 0.0f, 0.0f}, {0.6f, 0.12f, 0.6f});
    for (const Entity coin : coins) {
        expectSurface(*scene, coin, MeshPrimitive::Cylinder, {1.0f, 0.78f, 0.25f}, 1.0f, 0.25f);
        expectNear(registry.get<MeshRendererComponent>(coin).emissive, {1.0f, 0.7f, 0.2f});
        EXPECT_FLOAT_EQ(registry.get<MeshRendererComponent>(coin).emissiveStrength, 0.8f);
        EXPECT_FLOAT_EQ(registry.get<RotatorComponent>(coin).speed, 120.0f);
        // Without a collider a coin does not block the player, who can pass through it.
        EXPECT_EQ(registry.tryGet<ColliderComponent>(coin), nullptr);
    }

    const Entity player = entityAt(*scene, "Player");
    expectTransform(*scene, player, {0.0f, 0.1f, 3.0f});
    const auto& controller = registry.get<CharacterControllerComponent>(player);
    EXPECT_FLOAT_EQ(controller.height, 1.8f);
    EXPECT_FLOAT_EQ(controller.radius, 0.3f);
    EXPECT_EQ(registry.get<ScriptComponent>(player).behaviour, "Player");
    EXPECT_EQ(registry.get<ScriptComponent>(player).parameters, "speed=5, jump=6.5");

    const Entity body = entityAt(*scene, "Player/Body");
    // The body hangs 0.9 above the player's origin, half of its height of 1.8, so the origin is at
    // the feet. The controller's height is 1.8 as well; a change to one calls for a change to the
    // other.
    expectTransform(*scene, body, {0.0f, 0.9f, 0.0f}, glm::vec3(0.0f), {0.6f, 1.8f, 0.6f});
    expectSurface(*scene, body, MeshPrimitive::Cylinder, {0.2f, 0.45f, 0.95f}, 0.0f, 0.5f);
    // The player's shape comes from the controller on the parent, so the visible body has no
    // collider of its own that could get in its way.
    EXPECT_EQ(registry.tryGet<ColliderComponent>(body), nullptr);
    // The parent's position plus the child's: 0.1 + 0.9 = 1.0 in y and 3 + 0 in z. This checks
    // that world transforms are worked out through the hierarchy, not just for roots.
    expectNear(glm::vec3(registry.get<WorldTransformComponent>(body).matrix[3]), {0.0f, 1.0f, 3.0f});

    const auto& follow = registry.get<ScriptComponent>(entityAt(*scene, "Main Camera"));
    EXPECT_EQ(follow.behaviour, "FollowCamera");
    EXPECT_EQ(follow.parameters, "");
}

TEST(ProjectTemplates, ValuesOutsideTheEnumerationGiveAnEmptyScene)
{
    // The five templates have the values 0 to 4, so -1 and 5 are the nearest ones outside on
    // either side. The result is a scene that can be used but has no sun or camera, unlike
    // ProjectTemplate::Empty, which has both.
    for (const int value : {-1, 5, 1000}) {
        SCOPED_TRACE(value);
        const auto templ = static_cast<ProjectTemplate>(value);
        const std::unique_ptr<Scene> scene = createTemplateScene(templ);
        EXPECT_EQ(scene->name(), "Main");
        EXPECT_EQ(scene->entityCount(), 0U);
        EXPECT_TRUE(templateScripts(templ).empty());
    }
}

TEST(ProjectTemplates, OnlyThePlatformerWritesScripts)
{
    for (const ProjectTemplateInfo& info : projectTemplates()) {
        SCOPED_TRACE(info.id);
        const auto scripts = templateScripts(info.value);
        if (info.value != ProjectTemplate::Platformer) {
            EXPECT_TRUE(scripts.empty());
            continue;
        }
        // The lines below read scripts[0], so an empty list has to end the test here.
        ASSERT_EQ(scripts.size(), 1U);
        EXPECT_EQ(scripts[0].first, "Game.cpp");
        // The embedded text is the source file, byte for byte.
        EXPECT_EQ(scripts[0].second, test::readFileBytes(ORVANE_PLATFORMER_GAME_CPP));
    }
    // Identifiers are fresh for every scene built.
    const auto first = createTemplateScene(ProjectTemplate::Empty);
    // Built from the same template as the first, so both first roots are the sun and can differ
    // only through their identifiers. Equal ones would mean that two projects made from one
    // template share entity identifiers.
    const auto second = createTemplateScene(ProjectTemplate::Empty);
    EXPECT_NE(first->uuidOf(first->roots()[0]), second->uuidOf(second->roots()[0]));
}

} // namespace
} // namespace orvane
