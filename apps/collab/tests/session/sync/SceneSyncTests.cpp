/*
 * Exercises two-way synchronisation of a scene through patches. Local edits are made directly on a
 * Scene, taken out as a patch by takeLocalChanges, and stay pending until receive gets that patch
 * back with its second argument true. Until then, patches and snapshots from elsewhere must not
 * overwrite them. The earlier tests drive one SceneSync by hand; the last joins two through
 * OrderingHost, which fixes one order of patches for everybody.
 */
#include <orvane/collab/SceneSync.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>

namespace orvane::collab {
namespace {

using Json = nlohmann::json;

// Spells a small number as the UUID string patch documents use, so the entity made with Uuid(1) is
// addressed as hex(1).
std::string hex(std::uint64_t id)
{
    return Uuid(id).toString();
}

// A cube (1) with a mesh and a child (3), and a lamp (2) with a light.
std::unique_ptr<Scene> makeScene()
{
    auto scene = std::make_unique<Scene>("Main");
    const Entity cube = scene->createEntity("Cube", Uuid(1));
    scene->registry().emplace<MeshRendererComponent>(cube);
    const Entity lamp = scene->createEntity("Lamp", Uuid(2));
    scene->registry().emplace<LightComponent>(lamp);
    scene->createEntity("Child", Uuid(3), cube);
    return scene;
}

// A document that fails to parse is recorded as a failure without stopping the test, and an empty
// scene is returned so that callers can still dereference the pointer.
std::unique_ptr<Scene> sceneFrom(const Json& document)
{
    auto scene = SceneSerializer::fromJson(document);
    EXPECT_TRUE(scene.has_value());
    return scene ? std::move(*scene) : std::make_unique<Scene>("Broken");
}

// Looks the entity up by UUID on each use, so no handle is kept across patches that create or
// destroy entities. For an id without an entity the tests expect a result that isValid rejects.
Entity entityOf(Scene& scene, std::uint64_t id)
{
    return scene.findByUuid(Uuid(id));
}

// The entity must exist and carry a MeshRendererComponent, as 1 does in makeScene; nothing is
// checked here.
MeshRendererComponent& meshOf(Scene& scene, std::uint64_t id)
{
    return scene.registry().get<MeshRendererComponent>(entityOf(scene, id));
}

ScenePatch patchOf(const Json& document)
{
    auto patch = ScenePatch::fromJson(document);
    EXPECT_TRUE(patch.has_value()) << document.dump();
    return patch ? std::move(*patch) : ScenePatch{};
}

// A patch document with these upserts and removals, and more members.
Json patchJson(Json upserts, Json removals = Json::array(), const Json& more = Json::object())
{
    // Both lists are present even when empty, because expected documents are compared whole with
    // ScenePatch::toJson. The update then overlays top-level members such as name or environment.
    Json patch = {{"upserts", std::move(upserts)}, {"removals", std::move(removals)}};
    patch.update(more);
    return patch;
}

// A partial record naming a single field. Values such as 0.875 and 0.125 are exact in binary, so
// the tests can compare the resulting float for equality.
Json metallicOf(std::uint64_t id, double value)
{
    return {{"uuid", hex(id)}, {"components", {{"MeshRenderer", {{"metallic", value}}}}}};
}

// Each row gets a fresh scene: make the local edit, take it so that it becomes pending, receive
// the remote patch, then compare what reaches the apply function with the expected document.
TEST(SceneSyncTest, RemotePatchesLeaveOutWhatIsPendingHere)
{
    const auto setMetallic = [](Scene& scene) { meshOf(scene, 1).metallic = 0.7f; };
    struct Case {
        const char* name;
        std::function<void(Scene&)> localEdit;
        Json remote;
        Json applied; // null: nothing is applied
    };
    // Pending parts block at different grains: a field, a name or a move blocks just itself, an
    // added or removed component blocks that whole component, and a created or removed entity
    // blocks partial records of it. With metallic pending, a remote metallic 0.1 and roughness 0.2
    // come out as roughness 0.2 alone. A record left without content goes, and a patch left empty
    // is not applied.
    const Case cases[] = {
        {"a pending field is left out, the rest of the record stays", setMetallic,
         patchJson({{{"uuid", hex(1)},
                     {"name", "Box"},
                     {"components", {{"MeshRenderer", {{"metallic", 0.1}, {"roughness", 0.2}}}}}}}),
         patchJson({{{"uuid", hex(1)}, {"name", "Box"}, {"components", {{"MeshRenderer", {{"roughness", 0.2}}}}}}})},
        {"a record of pending parts only disappears", setMetallic, patchJson(Json::array({metallicOf(1, 0.1)})),
         nullptr},
        {"a component added here keeps the remote one out, fields included",
         [](Scene& scene) { scene.registry().emplace<RotatorComponent>(entityOf(scene, 1)); },
         patchJson({{{"uuid", hex(1)},
                     {"added", {"Rotator", "Light"}},
                     {"components", {{"Rotator", {{"speed", 10}}}, {"Light", {{"intensity", 2}}}}}}}),
         patchJson({{{"uuid", hex(1)}, {"added", {"Light"}}, {"components", {{"Light", {{"intensity", 2}}}}}}})},
        {"an empty component object passes unless its component is pending",
         [](Scene& scene) { scene.registry().emplace<RotatorComponent>(entityOf(scene, 1)); },
         patchJson({{{"uuid", hex(1)}, {"components", {{"Rotator", Json::object()}, {"Light", Json::object()}}}}}),
         patchJson({{{"uuid", hex(1)}, {"components", {{"Light", Json::object()}}}}})},
        {"a component removed here keeps remote changes of it out",
         [](Scene& scene) { scene.registry().remove<LightComponent>(entityOf(scene, 2)); },
         patchJson({{{"uuid", hex(2)},
                     {"added", {"Rotator"}},
                     {"removed", {"Light"}},
                     {"components", {{"Light", {{"range", 4}}}, {"Rotator", Json::object()}}}}}),
         patchJson({{{"uuid", hex(2)}, {"added", {"Rotator"}}, {"components", {{"Rotator", Json::object()}}}}})},
        {"an entity created here is not removed", [](Scene& scene) { scene.createEntity("Fresh", Uuid(9)); },
         patchJson(Json::array(), {hex(9), hex(3)}), patchJson(Json::array(), {hex(3)})},
        {"an entity only edited here is removed", setMetallic, patchJson(Json::array(), {hex(1)}),
         patchJson(Json::array(), {hex(1)})},
        {"a full record is refused for an entity with anything pending",
         [](Scene& scene) { scene.rename(entityOf(scene, 2), "Sun"); },
         patchJson({{{"uuid", hex(2)}, {"full", true}, {"name", "Lamp 2"}},
                    {{"uuid", hex(8)}, {"full", true}, {"name", "Other"}}}),
         patchJson({{{"uuid", hex(8)}, {"full", true}, {"name", "Other"}}})},
        {"partial records of entities created or removed here are dropped",
         [](Scene& scene) {
             // With 9 created and 3 destroyed here, the remote renames of both are dropped and the
             // record for 2 is the one left.
             scene.createEntity("Fresh", Uuid(9));
             scene.destroyEntity(entityOf(scene, 3));
         },
         patchJson(
             {{{"uuid", hex(9)}, {"name", "X"}}, {{"uuid", hex(3)}, {"name", "Y"}}, {{"uuid", hex(2)}, {"name", "Z"}}}),
         patchJson({{{"uuid", hex(2)}, {"name", "Z"}}})},
        {"a pending name and a pending move are left out",
         [](Scene& scene) {
             scene.rename(entityOf(scene, 1), "Crate");
             scene.setParent(entityOf(scene, 2), entityOf(scene, 1));
         },
         patchJson({{{"uuid", hex(1)}, {"name", "A"}, {"move", {{"parent", nullptr}, {"index", 1}}}},
                    {{"uuid", hex(2)}, {"name", "L"}, {"move", {{"parent", nullptr}, {"index", 0}}}}}),
         patchJson(
             {{{"uuid", hex(1)}, {"move", {{"parent", nullptr}, {"index", 1}}}}, {{"uuid", hex(2)}, {"name", "L"}}})},
        {"environment settings are filtered one by one", [](Scene& scene) { scene.environment().exposure = 2.0f; },
         patchJson(Json::array(), Json::array(), {{"environment", {{"exposure", 1.5}, {"contrast", 1.25}}}}),
         patchJson(Json::array(), Json::array(), {{"environment", {{"contrast", 1.25}}}})},
        {"a pending scene name is left out", [](Scene& scene) { scene.setName("Level 2"); },
         patchJson(Json::array(), Json::array(), {{"name", "Other"}, {"environment", {{"exposure", 1.0}}}}),
         patchJson(Json::array(), Json::array(), {{"environment", {{"exposure", 1.0}}}})},
        {"members of the wrong type are skipped", [](Scene&) {},
         patchJson({{{"uuid", hex(1)},
                     {"added", "Rotator"},
                     {"removed", {5, "Light"}},
                     {"components", {{"MeshRenderer", 5}, {"Light", {{"range", 2}}}}}}}),
         patchJson({{{"uuid", hex(1)}, {"removed", {"Light"}}, {"components", {{"Light", {{"range", 2}}}}}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = makeScene();
        std::optional<ScenePatch> applied;
        // The sync is built before the edit, since the edit is found by comparison with the state
        // it started from. Its apply function just records the patch, so the filtered result can
        // be inspected.
        SceneSync sync(*scene, [&](const ScenePatch& patch) { applied = patch; });
        c.localEdit(*scene);
        (void)sync.takeLocalChanges();
        // False marks the patch as someone else's, so it is filtered against what is pending
        // instead of settling it.
        sync.receive(patchOf(c.remote), false);
        if (c.applied.is_null()) {
            // The message is evaluated only if the check fails, which is when applied holds a
            // value to dereference.
            EXPECT_FALSE(applied.has_value()) << applied->toJson().dump();
        } else {
            ASSERT_TRUE(applied.has_value());
            EXPECT_EQ(applied->toJson(), c.applied);
        }
    }
}

TEST(SceneSyncTest, PendingCountsFollowTheEchoes)
{
    const auto scene = makeScene();
    // With a null apply function the sync changes the scene itself, which the metallic checks
    // below rely on.
    SceneSync sync(*scene, nullptr);
    EXPECT_FALSE(sync.takeLocalChanges().has_value());
    EXPECT_TRUE(sync.idle());

    // Two local changes of one field: two echoes to wait for.
    meshOf(*scene, 1).metallic = 0.25f;
    const auto first = sync.takeLocalChanges();
    meshOf(*scene, 1).metallic = 0.5f;
    // Taking after each edit gives two patches in flight; one call after both edits would have
    // reported just the final 0.5.
    const auto second = sync.takeLocalChanges();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(sync.takeLocalChanges().has_value());
    EXPECT_FALSE(sync.idle());

    const ScenePatch remote = patchOf(patchJson(Json::array({metallicOf(1, 0.875)})));
    sync.receive(remote, false);
    EXPECT_EQ(meshOf(*scene, 1).metallic, 0.5f);
    // This echo carries 0.25 but must not put it back over the newer 0.5. It lowers the echoes due
    // from two to one, so the field is still protected from the remote 0.875.
    sync.receive(*first, true);
    EXPECT_FALSE(sync.idle());
    sync.receive(remote, false);
    EXPECT_EQ(meshOf(*scene, 1).metallic, 0.5f);
    sync.receive(*second, true);
    EXPECT_TRUE(sync.idle());
    sync.receive(remote, false);
    EXPECT_EQ(meshOf(*scene, 1).metallic, 0.875f);
    // What came from elsewhere is not taken for a local change.
    EXPECT_FALSE(sync.takeLocalChanges().has_value());

    // Echoes nobody waits for, odd ones included, change nothing.
    sync.receive(*second, true);
    sync.receive(patchOf(patchJson({{{"uuid", hex(1)}, {"added", 7}, {"components", {{"Light", 1}}}}})), true);
    EXPECT_TRUE(sync.idle());
    // Had the surplus echoes upset the counting, this value would be held back instead of landing.
    sync.receive(patchOf(patchJson(Json::array({metallicOf(1, 0.125)}))), false);
    EXPECT_EQ(meshOf(*scene, 1).metallic, 0.125f);
}

// replaceWith tells whether the scene was changed. False covers both an equal document and an
// unusable one; the warnings counted at the end belong to the unusable ones.
TEST(SceneSyncTest, ReplacingTheSceneMakesItEqualToTheDocument)
{
    orvane::test::LogCapture log;
    const auto scene = makeScene();
    int applications = 0;
    // The sync leaves applying to this function, so it has to change the scene itself for the
    // documents to end equal.
    SceneSync sync(*scene, [&](const ScenePatch& patch) {
        ++applications;
        (void)patch.applyTo(*scene);
    });

    // A document equal to the scene changes nothing.
    EXPECT_FALSE(sync.replaceWith(SceneSerializer::toJson(*scene)));
    EXPECT_EQ(applications, 0);

    // A different document goes through the apply function and the scene ends equal.
    const auto other = makeScene();
    other->rename(entityOf(*other, 2), "Sun");
    other->destroyEntity(entityOf(*other, 3));
    other->environment().fogDensity = 0.5f;
    const Json target = SceneSerializer::toJson(*other);
    EXPECT_TRUE(sync.replaceWith(target));
    EXPECT_EQ(applications, 1);
    EXPECT_EQ(SceneSerializer::toJson(*scene), target);
    // A replacement counts as coming from elsewhere: there is nothing to send and no echo to wait
    // for.
    EXPECT_FALSE(sync.takeLocalChanges().has_value());
    EXPECT_TRUE(sync.idle());

    // A document that cannot be indexed changes nothing.
    EXPECT_FALSE(sync.replaceWith(Json::array()));
    EXPECT_FALSE(sync.replaceWith({{"name", 5}, {"entities", Json::array()}}));
    EXPECT_EQ(SceneSerializer::toJson(*scene), target);
    EXPECT_EQ(log.count(LogLevel::Warn, "Collab"), 2u);
}

// A snapshot the host took before it applied our pending change, whose echo comes
// after it: the scene takes what others did meanwhile, keeps what the change touches
// until the echo, and then equals the host's.
TEST(SceneSyncTest, ASnapshotKeepsWhatIsPendingUntilItsEcho)
{
    const Json start = SceneSerializer::toJson(*makeScene());
    const auto host = sceneFrom(start);
    const auto scene = sceneFrom(start);
    SceneSync sync(*scene, nullptr);

    // Here: a field, a name, a new entity, a removal and a setting.
    meshOf(*scene, 1).metallic = 0.5f;
    scene->rename(entityOf(*scene, 2), "Sun");
    scene->createEntity("Fresh", Uuid(9));
    scene->destroyEntity(entityOf(*scene, 3));
    scene->environment().fogDensity = 0.5f;
    const auto local = sync.takeLocalChanges();
    ASSERT_TRUE(local.has_value());
    // At the host, before ours: the same parts and others.
    meshOf(*host, 1).metallic = 0.25f;
    meshOf(*host, 1).roughness = 0.75f;
    host->rename(entityOf(*host, 2), "Moon");
    host->rename(entityOf(*host, 3), "Kid");
    host->createEntity("Other", Uuid(8), entityOf(*host, 2));
    host->environment().fogDensity = 0.125f;
    host->environment().exposure = 2.0f;
    // Taken before the local patch reaches the host, so it still holds metallic 0.25, the name
    // Moon and entity 3, and lacks entity 9.
    const Json snapshot = SceneSerializer::toJson(*host);
    (void)local->applyTo(*host);

    EXPECT_TRUE(sync.replaceWith(snapshot));
    EXPECT_FALSE(sync.idle());
    // The scene differs from the snapshot by what is pending, but that is already on its way and
    // must not be sent twice.
    EXPECT_FALSE(sync.takeLocalChanges().has_value());
    EXPECT_EQ(meshOf(*scene, 1).metallic, 0.5f);
    EXPECT_EQ(scene->nameOf(entityOf(*scene, 2)), "Sun");
    EXPECT_TRUE(scene->isValid(entityOf(*scene, 9)));
    // The snapshot contains 3, renamed to Kid, yet the pending removal keeps it from coming back.
    EXPECT_FALSE(scene->isValid(entityOf(*scene, 3)));
    EXPECT_EQ(scene->environment().fogDensity, 0.5f);
    EXPECT_EQ(meshOf(*scene, 1).roughness, 0.75f);
    EXPECT_TRUE(scene->isValid(entityOf(*scene, 8)));
    EXPECT_EQ(scene->environment().exposure, 2.0f);

    sync.receive(*local, true);
    EXPECT_TRUE(sync.idle());
    EXPECT_EQ(SceneSerializer::toJson(*scene), SceneSerializer::toJson(*host));
}

// Orders patches as the host does: applies each to its own scene and delivers every
// patch to every participant in that one order, the author included.
struct OrderingHost {
    // Both pointers are borrowed from the test. A member's index in the list is its author number.
    struct Member {
        Scene* scene;
        SceneSync* sync;
    };

    // The order of these calls is the order everyone receives. An empty optional, meaning nothing
    // changed, is skipped.
    void order(int author, const std::optional<ScenePatch>& patch)
    {
        if (patch) {
            (void)patch->applyTo(*scene);
            relayed.emplace_back(author, *patch);
        }
    }
    // Kept apart from ordering so that patches from several authors can queue up before anyone
    // hears of them, which makes their edits concurrent.
    void deliver()
    {
        for (std::size_t id = 0; id < members.size(); ++id) {
            for (const auto& [author, patch] : relayed) {
                members[id].sync->receive(patch, author == static_cast<int>(id));
            }
        }
        // Without this the next delivery would repeat patches that are already settled.
        relayed.clear();
    }

    std::unique_ptr<Scene> scene;
    std::vector<Member> members;
    std::vector<std::pair<int, ScenePatch>> relayed;
};

TEST(SceneSyncTest, ConcurrentEditsConvergeOnTheHostsOrder)
{
    orvane::test::LogCapture quiet; // the late field edit of a removed entity warns
    const Json start = SceneSerializer::toJson(*makeScene());
    OrderingHost host{sceneFrom(start), {}, {}};
    const auto a = sceneFrom(start);
    const auto b = sceneFrom(start);
    SceneSync syncA(*a, nullptr);
    SceneSync syncB(*b, nullptr);
    host.members = {{a.get(), &syncA}, {b.get(), &syncB}};
    // Checks for idle as well as equal documents, so an echo still awaited fails the test even
    // when the scenes match.
    const auto converged = [&] {
        const Json hostDocument = SceneSerializer::toJson(*host.scene);
        EXPECT_TRUE(syncA.idle() && syncB.idle());
        EXPECT_EQ(SceneSerializer::toJson(*a), hostDocument);
        EXPECT_EQ(SceneSerializer::toJson(*b), hostDocument);
    };

    // One field both ways, a new entity on A, a rename and a setting on B.
    meshOf(*a, 1).metallic = 0.25f;
    a->createEntity("Crate", Uuid(20));
    meshOf(*b, 1).metallic = 0.75f;
    b->rename(entityOf(*b, 2), "Sun");
    b->environment().exposure = 1.5f;
    host.order(0, syncA.takeLocalChanges());
    host.order(1, syncB.takeLocalChanges());
    host.deliver();
    converged();
    // A gets its own echo of 0.25 first, so B's 0.75 is no longer blocked and lands. B ignores A's
    // 0.25 while its own 0.75 is pending, then gets its echo. Both end at the value ordered last.
    EXPECT_EQ(meshOf(*a, 1).metallic, 0.75f);

    // B removes the crate while A edits it; the removal is ordered first.
    b->destroyEntity(entityOf(*b, 20));
    a->rename(entityOf(*a, 20), "Barrel");
    a->registry().emplace<RotatorComponent>(entityOf(*a, 20));
    // Both patches are taken before either is delivered, so A edits the crate without knowing of
    // its removal.
    const auto removal = syncB.takeLocalChanges();
    const auto edit = syncA.takeLocalChanges();
    host.order(1, removal);
    host.order(0, edit);
    host.deliver();
    converged();
    // A's pending edits do not shield the crate from removal, and the later echo of those edits
    // does not bring it back.
    EXPECT_FALSE(a->isValid(entityOf(*a, 20)));
}

} // namespace
} // namespace orvane::collab
