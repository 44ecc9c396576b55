// First, so its declarations meet the definitions below and must agree with them.
#include <orvane/scene/Fwd.h>

#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <orvane/core/Logger.h>
#include <orvane/test/LogCapture.h>

#include "VectorNear.h"

namespace orvane::scene_tests {

// A component type declared only in these tests. DuplicatePlacesADeepCopyRightAfterTheSource
// attaches it to show that duplicateEntity copies component types beyond the scene's own.
struct Marker {
    std::string text;
};

} // namespace orvane::scene_tests

namespace orvane::scene_tests {
namespace {

using test::LogCapture;

// Keeps the order of the handles, so one comparison checks both membership and sibling order.
// Names may repeat (a copy is called the same as its source), so tests that must tell such
// entities apart compare handles as well.
std::vector<std::string> namesOf(const Scene& scene, const std::vector<Entity>& entities)
{
    std::vector<std::string> names;
    for (const Entity entity : entities) {
        names.push_back(scene.nameOf(entity));
    }
    return names;
}

using Names = std::vector<std::string>;

// Covers three ways an identifier comes about: an invalid Uuid makes the scene generate one, an
// unused one is taken as given, and one already in use is replaced with a warning rather than
// refusing the entity.
TEST(SceneEntities, CreateChoosesTheIdentifierAndWarnsOnDuplicates)
{
    Scene scene("Main");
    LogCapture log;
    const Uuid fresh(0x1234);

    const Entity generated = scene.createEntity("a", Uuid());
    EXPECT_TRUE(scene.uuidOf(generated).isValid());
    const Entity kept = scene.createEntity("b", fresh);
    EXPECT_EQ(scene.uuidOf(kept), fresh);
    EXPECT_TRUE(log.messages().empty());

    // The same identifier a second time: the newcomer gets another one, and the entity that had it
    // first keeps it. The lookup loop below confirms that 0x1234 still leads to "b".
    const Entity repaired = scene.createEntity("c", fresh);
    EXPECT_NE(scene.uuidOf(repaired), fresh);
    EXPECT_TRUE(scene.uuidOf(repaired).isValid());
    // ASSERT rather than EXPECT, because the lines below index the first message and would read
    // past the end of an empty list.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].level, LogLevel::Warn);
    EXPECT_EQ(log.messages()[0].category, "Scene");
    // The identifier appears as 16 hexadecimal digits padded with zeros, so 0x1234 becomes
    // 0000000000001234.
    EXPECT_EQ(log.messages()[0].text, "duplicate UUID 0000000000001234 - generating a new one");

    for (const Entity entity : {generated, kept, repaired}) {
        EXPECT_EQ(scene.findByUuid(scene.uuidOf(entity)), entity);
        // Every new entity starts with these five components, whichever way its identifier was
        // chosen. The other tests rely on this when they call get without first asking whether the
        // component exists.
        EXPECT_TRUE(
            (scene.registry()
                 .allOf<IdComponent, NameComponent, TransformComponent, WorldTransformComponent, HierarchyComponent>(
                     entity)));
    }
    // The invalid identifier that "a" was created with must not have been entered in the map, or
    // this lookup would find an entity.
    EXPECT_EQ(scene.findByUuid(Uuid()), nullEntity);
    EXPECT_EQ(scene.entityCount(), 3u);
    EXPECT_EQ(namesOf(scene, scene.roots()), (Names{"a", "b", "c"}));

    // A new entity starts with an identity placement: scale 1 rather than 0, and a cached world
    // matrix that is already the identity before any update pass has run.
    const TransformComponent& transform = scene.registry().get<TransformComponent>(kept);
    EXPECT_EQ(transform.position, glm::vec3(0.0f));
    EXPECT_EQ(transform.rotation, glm::vec3(0.0f));
    EXPECT_EQ(transform.scale, glm::vec3(1.0f));
    EXPECT_EQ(scene.registry().get<WorldTransformComponent>(kept).matrix, glm::mat4(1.0f));
}

TEST(SceneEntities, CreateUnderAParentAppendsToItsChildren)
{
    Scene scene("Main");
    const Entity parent = scene.createEntity("parent");
    const Entity first = scene.createEntity("first", Uuid(), parent);
    const Entity second = scene.createEntity("second", Uuid(), parent);
    EXPECT_EQ(scene.childrenOf(parent), (std::vector<Entity>{first, second}));
    EXPECT_EQ(scene.parentOf(second), parent);
    EXPECT_EQ(scene.roots(), (std::vector<Entity>{parent}));

    // A parent handle that has gone stale does not make creation fail: the entity becomes the last
    // root instead, and its parent reads as null.
    const Entity gone = scene.createEntity("gone");
    scene.destroyEntity(gone);
    const Entity orphan = scene.createEntity("orphan", Uuid(), gone);
    EXPECT_EQ(scene.roots().back(), orphan);
    EXPECT_EQ(scene.parentOf(orphan), nullEntity);
}

// Null and stale handles are both accepted by queries and edits alike. Queries answer with an
// empty list, an empty name, an invalid Uuid, a null entity or the identity matrix; rename and
// destroyEntity do nothing.
TEST(SceneEntities, InvalidHandlesGiveNeutralResults)
{
    Scene scene("Main");
    const Entity gone = scene.createEntity("gone");
    scene.destroyEntity(gone);

    for (const Entity bad : {Entity(nullEntity), gone}) {
        EXPECT_FALSE(scene.isValid(bad));
        EXPECT_TRUE(scene.childrenOf(bad).empty());
        EXPECT_EQ(scene.parentOf(bad), nullEntity);
        EXPECT_EQ(scene.nameOf(bad), "");
        EXPECT_FALSE(scene.uuidOf(bad).isValid());
        EXPECT_EQ(scene.duplicateEntity(bad), nullEntity);
        EXPECT_FALSE(scene.isAncestor(bad, bad));
        EXPECT_EQ(scene.worldMatrix(bad), glm::mat4(1.0f));
        scene.rename(bad, "x");
        scene.destroyEntity(bad);
    }
    // Destroying the stale handle a second time must not lower the count again, nor may rename or
    // duplicateEntity bring an entity into being.
    EXPECT_EQ(scene.entityCount(), 0u);
}

// Gives each test the same six entities in a known order. The handles belong to the current
// contents of the scene: after scene.clear() they are stale until SetUp runs again and overwrites
// them.
class SceneHierarchy : public ::testing::Test {
public:
    // root
    //   a
    //     a1
    //   b
    //   c
    // other
    void SetUp() override
    {
        // Creation order is sibling order, since each entity is appended to its parent's children
        // or to the roots. Parents therefore have to be created before the entities that name
        // them.
        root = scene.createEntity("root");
        a = scene.createEntity("a", Uuid(), root);
        a1 = scene.createEntity("a1", Uuid(), a);
        b = scene.createEntity("b", Uuid(), root);
        c = scene.createEntity("c", Uuid(), root);
        other = scene.createEntity("other");
    }

    Scene scene{"Main"};
    Entity root{}, a{}, a1{}, b{}, c{}, other{};
};

// A refused setParent must leave the tree exactly as it was. The cases share one scene without
// rebuilding it, so the full comparison after each call also guarantees the starting point of the
// next case.
TEST_F(SceneHierarchy, SetParentRefusesCyclesSelfAndInvalidHandles)
{
    const Entity gone = scene.createEntity("gone");
    scene.destroyEntity(gone);
    struct Case {
        const char* name;
        Entity child;
        Entity parent;
    };
    const Case cases[] = {
        {"self", a, a},
        {"own child", a, a1},
        {"own grandchild", root, a1},
        {"invalid child", gone, root},
        {"invalid parent", a, gone},
        {"null child", Entity(nullEntity), root},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // With index 0 an entity that was wrongly moved would land at the front of its new list.
        // One unlinked from its old parent before the refusal would be missing from the lists
        // compared below.
        EXPECT_FALSE(scene.setParent(test.child, test.parent, 0));
        EXPECT_EQ(namesOf(scene, scene.roots()), (Names{"root", "other"}));
        EXPECT_EQ(namesOf(scene, scene.childrenOf(root)), (Names{"a", "b", "c"}));
        EXPECT_EQ(namesOf(scene, scene.childrenOf(a)), (Names{"a1"}));
        EXPECT_EQ(scene.parentOf(a1), a);
    }
    // The relation is strict and runs downwards: root is an ancestor of its grandchild a1, the
    // reverse is false, and no entity counts as its own ancestor.
    EXPECT_TRUE(scene.isAncestor(root, a1));
    EXPECT_FALSE(scene.isAncestor(a1, root));
    EXPECT_FALSE(scene.isAncestor(a1, a1));
}

// The index refers to the target list without the moved entity. For "own old index", b leaves {a,
// b, c}, which gives {a, c}, and inserting at 1 restores {a, b, c}. For "past the end", a leaves
// {b, c}, and 99 is cut down to the end, giving {b, c, a}.
TEST_F(SceneHierarchy, SetParentInsertsAtTheIndexCountedAfterLeaving)
{
    struct Case {
        const char* name;
        // A pointer to the fixture's member rather than a handle: the tree is rebuilt for each
        // case, so a handle stored when the table was made would be stale by the time it is used.
        Entity SceneHierarchy::*child;
        // True moves the child among the roots, which setParent expresses as a null parent; false
        // moves it under root.
        bool toRoot;
        std::size_t index;
        Names rootChildren;
        Names roots;
    };
    const Case cases[] = {
        {"to the front", &SceneHierarchy::c, false, 0, {"c", "a", "b"}, {"root", "other"}},
        {"past the end", &SceneHierarchy::a, false, 99, {"b", "c", "a"}, {"root", "other"}},
        {"end marker", &SceneHierarchy::a, false, Scene::kEnd, {"b", "c", "a"}, {"root", "other"}},
        {"own old index", &SceneHierarchy::b, false, 1, {"a", "b", "c"}, {"root", "other"}},
        {"into the roots", &SceneHierarchy::b, true, 1, {"a", "c"}, {"root", "b", "other"}},
        {"from another parent", &SceneHierarchy::a1, false, 2, {"a", "b", "a1", "c"}, {"root", "other"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts each case from the untouched tree. Without the clear, SetUp would add a second
        // tree beside the first and the expected roots would no longer match.
        scene.clear();
        SetUp();
        // Read only after SetUp has assigned the new handles.
        const Entity child = this->*test.child;
        ASSERT_TRUE(scene.setParent(child, test.toRoot ? Entity(nullEntity) : root, test.index));
        EXPECT_EQ(namesOf(scene, scene.childrenOf(root)), test.rootChildren);
        EXPECT_EQ(namesOf(scene, scene.roots()), test.roots);
        EXPECT_EQ(scene.parentOf(child), test.toRoot ? Entity(nullEntity) : root);
    }
}

TEST_F(SceneHierarchy, DestroyRemovesTheSubtreeFromTheIdentifierMap)
{
    // The identifiers are taken before the destruction, because uuidOf gives an invalid Uuid for a
    // destroyed entity and the lookups below would then prove nothing.
    const Uuid rootId = scene.uuidOf(root);
    const Uuid aId = scene.uuidOf(a);
    const Uuid grandchildId = scene.uuidOf(a1);
    // A third root, so that taking out the first leaves two whose order can be checked.
    scene.createEntity("after");

    scene.destroyEntity(root);
    for (const Uuid id : {rootId, aId, grandchildId}) {
        EXPECT_EQ(scene.findByUuid(id), nullEntity);
    }
    for (const Entity entity : {root, a, a1, b, c}) {
        EXPECT_FALSE(scene.isValid(entity));
    }
    EXPECT_EQ(namesOf(scene, scene.roots()), (Names{"other", "after"}));
    // Of seven entities, root and its four descendants go, which leaves "other" and "after".
    EXPECT_EQ(scene.entityCount(), 2u);

    // Takes out what has become the first root, to show that the list was still properly linked
    // after the first removal.
    scene.destroyEntity(other);
    EXPECT_EQ(namesOf(scene, scene.roots()), (Names{"after"}));
}

// Removes the middle one of three children, the case where both neighbours have to be joined to
// each other.
TEST_F(SceneHierarchy, DestroyingAChildKeepsItsSiblingsInOrder)
{
    scene.destroyEntity(b);
    EXPECT_EQ(namesOf(scene, scene.childrenOf(root)), (Names{"a", "c"}));
}

// Duplicating must copy the whole subtree with its components, give each copy an identifier of its
// own, and insert the new top directly behind its source among the same siblings.
TEST_F(SceneHierarchy, DuplicatePlacesADeepCopyRightAfterTheSource)
{
    // Values that differ from the defaults at several depths, so that a copy left with freshly
    // created components would not pass.
    scene.registry().get<TransformComponent>(root).position = {1.0f, 2.0f, 3.0f};
    scene.registry().get<TransformComponent>(a1).scale = {2.0f, 2.0f, 2.0f};
    scene.registry().emplace<CameraComponent>(a, 45.0f, 0.5f, false);
    scene.registry().emplace<Marker>(a1, "kept");

    const Entity copy = scene.duplicateEntity(root);
    ASSERT_TRUE(scene.isValid(copy));
    EXPECT_EQ(namesOf(scene, scene.roots()), (Names{"root", "root", "other"}));
    // Both entities are called "root", so the names alone cannot tell which is the copy; the
    // handle at index 1 can.
    EXPECT_EQ(scene.roots()[1], copy);
    EXPECT_EQ(namesOf(scene, scene.childrenOf(copy)), (Names{"a", "b", "c"}));
    // Six entities from the fixture and five copied ones (root, a, a1, b, c); "other" lies outside
    // the subtree and is not copied.
    EXPECT_EQ(scene.entityCount(), 11u);

    const Entity copyA = scene.childrenOf(copy)[0];
    // Guards the [0] on the next line, which would be out of range if the grandchild had not been
    // copied.
    ASSERT_EQ(scene.childrenOf(copyA).size(), 1u);
    const Entity copyA1 = scene.childrenOf(copyA)[0];
    EXPECT_EQ(scene.nameOf(copyA1), "a1");

    // Matches source and copy at each of the three levels, so that identifiers, lookups and
    // transforms are checked below the top as well.
    const std::pair<Entity, Entity> pairs[] = {{root, copy}, {a, copyA}, {a1, copyA1}};
    for (const auto& [source, duplicate] : pairs) {
        EXPECT_NE(source, duplicate);
        EXPECT_NE(scene.uuidOf(source), scene.uuidOf(duplicate));
        EXPECT_EQ(scene.findByUuid(scene.uuidOf(duplicate)), duplicate);
        const auto& from = scene.registry().get<TransformComponent>(source);
        const auto& to = scene.registry().get<TransformComponent>(duplicate);
        EXPECT_EQ(from.position, to.position);
        EXPECT_EQ(from.scale, to.scale);
    }
    const CameraComponent* camera = scene.registry().tryGet<CameraComponent>(copyA);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->fov, 45.0f);
    EXPECT_FALSE(camera->primary);
    ASSERT_NE(scene.registry().tryGet<Marker>(copyA1), nullptr);
    EXPECT_EQ(scene.registry().get<Marker>(copyA1).text, "kept");
    // The links inside the copy must point to copied entities: a1's copy hangs under a's copy, not
    // under the original a.
    EXPECT_EQ(scene.parentOf(copyA1), copyA);

    // The same rule inside a child list: the copy of b goes to index 2, between b and c, not to
    // the end.
    const Entity copyB = scene.duplicateEntity(b);
    EXPECT_EQ(namesOf(scene, scene.childrenOf(root)), (Names{"a", "b", "b", "c"}));
    EXPECT_EQ(scene.childrenOf(root)[2], copyB);
    EXPECT_EQ(scene.parentOf(copyB), root);
}

// Clearing drops the entities, the identifier map and the environment settings, but not the
// scene's name.
TEST(SceneLifecycle, ClearKeepsTheNameAndForgetsIdentifiers)
{
    Scene scene("Level 1");
    const Uuid id(0xabc);
    scene.createEntity("x", id);
    // Moved away from their defaults so that the checks after clear() can tell a reset from values
    // left as they were.
    scene.environment().fogDensity = 0.5f;
    scene.environment().skyTexture = "sky.hdr";
    scene.clear();

    EXPECT_EQ(scene.name(), "Level 1");
    EXPECT_TRUE(scene.roots().empty());
    EXPECT_EQ(scene.entityCount(), 0u);
    EXPECT_EQ(scene.findByUuid(id), nullEntity);
    EXPECT_EQ(scene.environment().fogDensity, 0.008f);
    EXPECT_EQ(scene.environment().skyTexture, "");

    // Captures from here on. Creating an entity with the old identifier must neither warn nor
    // change it, which shows that clear() emptied the map as well as the registry.
    LogCapture log;
    const Entity again = scene.createEntity("x", id);
    EXPECT_EQ(scene.uuidOf(again), id);
    EXPECT_TRUE(log.messages().empty());

    scene.setName("Level 2");
    EXPECT_EQ(scene.name(), "Level 2");
    scene.rename(again, "y");
    EXPECT_EQ(scene.nameOf(again), "y");
}

// Rotations are degrees about X, Y and Z, and the matrix is Y * X * Z, so Z acts on a vector
// first. The single-axis cases fix the sign of each turn; the last one fails for an order such as
// X * Y * Z, which would turn X to Z.
TEST(SceneTransforms, LocalRotationsFollowYThenXThenZ)
{
    struct Case {
        const char* name;
        glm::vec3 rotation;
        glm::vec3 axis;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"yaw 90 turns X to -Z", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {"pitch 90 turns Y to +Z", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"roll 90 turns X to +Y", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        // Z acts first (X -> Y), then X (Y -> Z), then Y (Z -> X).
        {"all three in order", {90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TransformComponent transform;
        transform.rotation = test.rotation;
        // With w = 0 the axis is a direction, so only rotation and scale act on it. The tolerance
        // is needed because the sine and cosine of 90 degrees are not exact in float.
        test::expectNear(glm::vec3(transform.localMatrix() * glm::vec4(test.axis, 0.0f)), test.expected, 1e-5f);
    }

    // The point (1, 0, 0) becomes (2, 0, 0) by the scale, (0, 0, -2) by the yaw, and (1, 2, 1)
    // after adding the position. Another order would give another point.
    TransformComponent transform;
    transform.position = {1, 2, 3};
    transform.rotation = {0, 90, 0};
    transform.scale = {2, 2, 2};
    // Scaled, then rotated, then moved.
    test::expectNear(glm::vec3(transform.localMatrix() * glm::vec4(1, 0, 0, 1)), {1, 2, 1}, 1e-5f);
}

// Tells the two sources of a world matrix apart: worldMatrix composes the local transforms at the
// call, while WorldTransformComponent holds what the last update pass stored.
TEST(SceneTransforms, WorldMatricesComposeAlongTheHierarchy)
{
    Scene scene("Main");
    const Entity parent = scene.createEntity("parent");
    const Entity child = scene.createEntity("child", Uuid(), parent);
    auto& parentTransform = scene.registry().get<TransformComponent>(parent);
    parentTransform.position = {10, 0, 0};
    parentTransform.rotation = {0, 90, 0};
    scene.registry().get<TransformComponent>(child).position = {1, 0, 0};

    scene.updateWorldTransforms();
    // A copy, not a reference: it is compared further down with the component, which by then must
    // still hold this old value.
    const glm::mat4 cached = scene.registry().get<WorldTransformComponent>(child).matrix;
    // Column 3 holds the translation. The parent's yaw turns the child's (1, 0, 0) into (0, 0,
    // -1), and adding (10, 0, 0) gives (10, 0, -1).
    test::expectNear(glm::vec3(cached[3]), {10, 0, -1}, 1e-5f);
    EXPECT_EQ(scene.worldMatrix(child), cached);

    // Reparenting keeps the local transform, so the world placement changes; the
    // cache changes only with the next update.
    const Entity elsewhere = scene.createEntity("elsewhere");
    scene.registry().get<TransformComponent>(elsewhere).position = {0, 5, 0};
    ASSERT_TRUE(scene.setParent(child, elsewhere));
    EXPECT_EQ(scene.registry().get<TransformComponent>(child).position, glm::vec3(1, 0, 0));
    // The new parent only shifts by (0, 5, 0), so the unchanged local (1, 0, 0) now lies at (1, 5,
    // 0).
    test::expectNear(glm::vec3(scene.worldMatrix(child)[3]), {1, 5, 0}, 1e-5f);
    EXPECT_EQ(scene.registry().get<WorldTransformComponent>(child).matrix, cached);
    scene.updateWorldTransforms();
    test::expectNear(glm::vec3(scene.registry().get<WorldTransformComponent>(child).matrix[3]), {1, 5, 0}, 1e-5f);
}

// Every cached matrix is, bit for bit, its parent's cached matrix times its local
// one: what a pass recomputing everything from the roots down would hold.
void expectWorldsCurrent(const Scene& scene)
{
    // The constness matters beyond style: reading transforms through a const scene does not end
    // the current state of the cached worlds, so this check leaves the scene as it found it.
    const Registry& registry = scene.registry();
    for (const Entity entity : registry.view<const WorldTransformComponent>()) {
        const Entity parent = scene.parentOf(entity);
        // A root has no parent matrix and is compared against the identity times its local matrix.
        // Since each entity is checked against its parent's cached matrix, correct roots make the
        // whole chain correct.
        const glm::mat4 parentWorld =
            isNull(parent) ? glm::mat4(1.0f) : registry.get<WorldTransformComponent>(parent).matrix;
        const glm::mat4 expected = parentWorld * registry.get<TransformComponent>(entity).localMatrix();
        const glm::mat4& cached = registry.get<WorldTransformComponent>(entity).matrix;
        // Compares bytes, which is stricter than ==: 0.0 and -0.0 differ here. A pass must
        // therefore do the same multiplication in the same order, not one that is merely close.
        EXPECT_EQ(std::memcmp(&expected, &cached, sizeof expected), 0) << scene.nameOf(entity);
    }
}

// A pass recomputes only what changed since it last computed a matrix: after edits
// between passes (a moved subtree, a turned leaf, a reparented subtree, a parent
// refreshed alone while its child hung elsewhere, an entity made where a destroyed
// one was, a cleared scene) every matrix must be current again. A crowd that never
// moves makes the edits a few among many, as in a running game; the cleared scene
// at the end is one where nearly everything changed.
TEST(SceneTransforms, EveryPassGivesTheMatricesOfTheTransformsAsTheyAreNow)
{
    Scene scene("Main");
    const auto passAndCheck = [&] {
        scene.updateWorldTransforms();
        expectWorldsCurrent(scene);
    };
    // The crowd's 65 entities outnumber the five others, so a single edit touches a small share of
    // the scene.
    const Entity crowd = scene.createEntity("crowd");
    scene.registry().get<TransformComponent>(crowd).position = {0.0f, 0.0f, -4.0f};
    for (int i = 0; i < 64; ++i) {
        scene.registry().get<TransformComponent>(scene.createEntity("idle", Uuid(), crowd)).position.x = float(i);
    }
    // Not const like the other handles, because it is assigned anew after the scene is cleared.
    Entity root = scene.createEntity("root");
    scene.registry().get<TransformComponent>(root).rotation = {0.0f, 30.0f, 0.0f};
    const Entity arm = scene.createEntity("arm", Uuid(), root);
    scene.registry().get<TransformComponent>(arm).position = {0.0f, 2.0f, 0.0f};
    const Entity hand = scene.createEntity("hand", Uuid(), arm);
    const Entity other = scene.createEntity("other");
    const Entity doomed = scene.createEntity("doomed", Uuid(), other);
    scene.registry().get<TransformComponent>(doomed).position = {5.0f, 0.0f, 0.0f};
    passAndCheck();

    scene.registry().get<TransformComponent>(arm).position.x = 1.0f; // the subtree follows
    passAndCheck();
    scene.registry().get<TransformComponent>(hand).rotation.x = 45.0f; // a leaf alone
    passAndCheck();
    // The parent moves and is refreshed alone while the arm hangs elsewhere; back
    // under it, the arm must not keep the matrix made from the parent's old place.
    ASSERT_TRUE(scene.setParent(arm, other));
    scene.registry().get<TransformComponent>(root).position.z = 3.0f;
    // Lists only root. The arm is under "other" at this moment, so this refresh cannot reach it,
    // and root's own matrix is already up to date when the arm returns.
    const Entity refreshed[] = {root};
    scene.updateWorldTransformsOf(refreshed);
    ASSERT_TRUE(scene.setParent(arm, root));
    passAndCheck();
    ASSERT_TRUE(scene.setParent(arm, other)); // the same locals under another parent
    passAndCheck();
    scene.destroyEntity(doomed);
    const Entity reborn = scene.createEntity("reborn", Uuid(), other); // likely in the freed slot
    // The same parent and the same local position as "doomed" had. A new entity's cached matrix
    // starts as the identity, so a pass that took this one for unchanged would leave the identity
    // in place.
    scene.registry().get<TransformComponent>(reborn).position = {5.0f, 0.0f, 0.0f};
    passAndCheck();
    scene.clear();
    root = scene.createEntity("root");
    scene.registry().get<TransformComponent>(scene.createEntity("child", Uuid(), root)).position.y = 2.0f;
    passAndCheck();
}

// After moving a few entities, refreshing only them must leave every cached matrix
// current: their subtrees follow, and so does an entity listed before its own
// listed ancestor; duplicates and stale handles change nothing.
TEST(SceneTransforms, RefreshingWhatMovedMatchesAFullPass)
{
    Scene scene("Main");
    // root -> arm -> hand -> finger, a sibling branch, and a second root.
    const Entity root = scene.createEntity("root");
    const Entity arm = scene.createEntity("arm", Uuid(), root);
    const Entity hand = scene.createEntity("hand", Uuid(), arm);
    const Entity finger = scene.createEntity("finger", Uuid(), hand);
    const Entity sibling = scene.createEntity("sibling", Uuid(), root);
    const Entity other = scene.createEntity("other");
    const Entity gone = scene.createEntity("gone");
    scene.destroyEntity(gone);
    // Used only to give out transforms by number; "gone" is left out because it has no components
    // any more.
    const std::vector<Entity> all{root, arm, hand, finger, sibling, other};
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto& transform = scene.registry().get<TransformComponent>(all[i]);
        // Each entity gets its own position, rotation and scale, so mixing up two matrices shows.
        // Number 2, hand, gets position (2, 1, -2), rotation (20, 20, 0) and scale (1.2, 1, 2).
        transform.position = {float(i), 1.0f, -float(i)};
        transform.rotation = {10.0f * float(i), 20.0f, 0.0f};
        transform.scale = {1.0f + 0.1f * float(i), 1.0f, 2.0f};
    }
    // The partial refresh builds on cached matrices that are already right, so a full pass has to
    // come before the moves.
    scene.updateWorldTransforms();

    const auto move = [&](Entity entity) {
        scene.registry().get<TransformComponent>(entity).position += glm::vec3(0.5f, -2.0f, 3.0f);
        scene.registry().get<TransformComponent>(entity).rotation.y += 15.0f;
    };
    move(finger);
    move(arm);
    move(other);
    // Finger comes before its ancestor arm: refreshed in list order alone, it would be built on
    // hand's old matrix. Hand moved only because arm did and is not listed, so it has to follow as
    // part of arm's subtree.
    const std::vector<Entity> moved{finger, arm, gone, other, arm};
    scene.updateWorldTransformsOf(moved);
    expectWorldsCurrent(scene);
}

// The cached world matrices count as current only while nothing that feeds them
// may have changed since the last pass: every mutable way at a transform or at the
// hierarchy ends it, reads through a const scene keep it, and either pass restores it.
TEST(SceneTransforms, CachedWorldsAreCurrentUntilATransformOrTheHierarchyMayHaveChanged)
{
    struct Case {
        const char* name;
        // Runs after a full pass on a scene with one parent and one child; what it does decides
        // whether the worlds still count as current.
        std::function<void(Scene&, Entity parent, Entity child)> after;
        bool current;
    };
    // The split is by kind of access, not by whether a value really changed. Mutable access to a
    // world matrix keeps the state, since that is the result of a pass and not its input.
    const std::vector<Case> cases{
        {"nothing", [](Scene&, Entity, Entity) {}, true},
        {"const reads",
         [](Scene& scene, Entity parent, Entity child) {
             // The const reference selects the const overloads of registry(); called on the
             // mutable scene, the same reads would count as possible changes.
             const Scene& reader = scene;
             (void)reader.registry().get<TransformComponent>(child);
             (void)reader.registry().tryGet<HierarchyComponent>(parent);
             reader.registry().view<const TransformComponent>().each([](const TransformComponent&) {});
             (void)reader.worldMatrix(child);
             (void)reader.childrenOf(parent);
         },
         true},
        {"world matrices read mutably",
         [](Scene& scene, Entity, Entity child) { (void)scene.registry().get<WorldTransformComponent>(child); }, true},
        {"get",
         [](Scene& scene, Entity, Entity child) { scene.registry().get<TransformComponent>(child).position.x = 1; },
         false},
        {"tryGet of the parent",
         [](Scene& scene, Entity parent, Entity) { scene.registry().tryGet<TransformComponent>(parent)->scale.y = 2; },
         false},
        {"mutable view",
         [](Scene& scene, Entity, Entity) {
             scene.registry().view<TransformComponent>().each([](TransformComponent& t) { t.rotation.z += 5; });
         },
         false},
        {"replace", [](Scene& scene, Entity, Entity child) { scene.registry().replace<TransformComponent>(child); },
         false},
        {"setParent", [](Scene& scene, Entity, Entity child) { scene.setParent(child, nullEntity); }, false},
        {"createEntity", [](Scene& scene, Entity parent, Entity) { scene.createEntity("new", Uuid(), parent); }, false},
        {"destroyEntity", [](Scene& scene, Entity, Entity child) { scene.destroyEntity(child); }, false},
        {"duplicateEntity", [](Scene& scene, Entity parent, Entity) { scene.duplicateEntity(parent); }, false},
        {"clear", [](Scene& scene, Entity, Entity) { scene.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case, so that the state before the first pass is tested every time and
        // no action affects the next case.
        Scene scene("Main");
        const Entity parent = scene.createEntity("parent");
        const Entity child = scene.createEntity("child", Uuid(), parent);
        EXPECT_FALSE(scene.worldTransformsCurrent()) << "before the first pass";
        scene.updateWorldTransforms();
        EXPECT_TRUE(scene.worldTransformsCurrent());
        c.after(scene, parent, child);
        EXPECT_EQ(scene.worldTransformsCurrent(), c.current);
        // The caller of the partial pass vouches for what moved.
        scene.updateWorldTransformsOf(std::vector<Entity>{});
        // Even an empty list restores the state, also in the cases that did change something, so
        // the list passed in has to name every entity whose transform was touched.
        EXPECT_TRUE(scene.worldTransformsCurrent());
    }
}

// A camera with the primary flag wins over any without it; among equals the first in pre-order
// wins, with a root's children visited before the next root. If no entity has a camera, the result
// is null.
TEST(SceneCameras, PrimaryCameraFollowsTheWalkOrder)
{
    // Tree: r1 (children r1a, r1b), r2. Each case puts cameras on some entities.
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> cameras; // entity number, primary flag
        int expected;                              // -1: none
    };
    // The second of each pair of cameras in the table often comes first in the walk: {3, 2}
    // expects 2. This rules out choosing by the order in which the components were added.
    const Case cases[] = {
        {"no camera", {}, -1},
        {"flagged beats an earlier unflagged one", {{0, false}, {3, true}}, 3},
        {"earlier of two flagged", {{3, true}, {2, true}}, 2},
        {"first unflagged in pre-order", {{3, false}, {1, false}}, 1},
        {"children before the next root", {{3, true}, {1, true}}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Scene scene("Main");
        const Entity r1 = scene.createEntity("r1");
        const Entity r1a = scene.createEntity("r1a", Uuid(), r1);
        const Entity r1b = scene.createEntity("r1b", Uuid(), r1);
        const Entity r2 = scene.createEntity("r2");
        // The index is the entity number used in the table, and it is also the pre-order position:
        // 0 is r1, 1 is r1a, 2 is r1b and 3 is r2.
        const Entity entities[] = {r1, r1a, r1b, r2};
        for (const auto& [number, primary] : test.cameras) {
            scene.registry().emplace<CameraComponent>(entities[number]).primary = primary;
        }
        const Entity expected = test.expected < 0 ? Entity(nullEntity) : entities[test.expected];
        EXPECT_EQ(scene.primaryCamera(), expected);
    }
}

TEST(EnvironmentSettingsDefaults, MatchTheTable)
{
    const EnvironmentSettings settings;
    EXPECT_EQ(settings.skyZenithColor, glm::vec3(0.07f, 0.2f, 0.56f));
    EXPECT_EQ(settings.skyHorizonColor, glm::vec3(0.56f, 0.67f, 0.82f));
    EXPECT_EQ(settings.groundColor, glm::vec3(0.16f, 0.14f, 0.12f));
    // Each pair is the actual value and then the expected one. Exact comparison works because the
    // defaults are stored as given, without any arithmetic.
    const std::pair<float, float> numbers[] = {
        {settings.ambientIntensity, 0.5f},  {settings.exposure, 0.9f},        {settings.fogDensity, 0.008f},
        {settings.fogHeightFalloff, 0.12f}, {settings.bloomIntensity, 0.05f}, {settings.vignette, 0.35f},
        {settings.skyIntensity, 1.0f},      {settings.skyRotation, 0.0f},     {settings.contrast, 1.0f},
        {settings.saturation, 1.0f},        {settings.temperature, 0.0f},     {settings.tint, 0.0f},
        {settings.dofBlur, 0.0f},           {settings.focusDistance, 10.0f},  {settings.focusRange, 6.0f},
        {settings.sunShafts, 0.0f},
    };
    for (const auto& [actual, expected] : numbers) {
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(settings.skyTexture, "");
    EXPECT_TRUE(settings.virtualShadowMaps);

    // Moving settings must carry the texture path along, not leave the new object with the default
    // empty one.
    EnvironmentSettings source;
    source.skyTexture = "Content/sky.hdr";
    const EnvironmentSettings moved(std::move(source));
    EXPECT_EQ(moved.skyTexture, "Content/sky.hdr");

    // A new scene starts from the same defaults, here read through a const scene.
    const Scene scene("Main");
    EXPECT_EQ(scene.environment().fogDensity, 0.008f);
}

// At the limit, creation and duplication return a null entity and log an error message. A copy is
// made whole or not at all.
TEST(SceneLimits, RefusesEntitiesAndWholeCopiesBeyondTheRegistrysCapacity)
{
    Scene scene("Full");
    const Entity parent = scene.createEntity("parent");
    scene.createEntity("child", Uuid(), parent);
    // Stops with exactly one slot free: too few for the pair of parent and child, enough for a
    // single entity.
    while (scene.entityCount() < Registry::kMaxEntities - 1) {
        // Has to be an ASSERT: if creation were refused early, the count would stop growing and
        // the loop would never end.
        ASSERT_FALSE(isNull(scene.createEntity("filler")));
    }
    // Starts after the filling, so the counts below cover only the two refusals.
    LogCapture log;

    // Two entities to copy, one free slot: nothing is copied.
    EXPECT_EQ(scene.duplicateEntity(parent), nullEntity);
    // An unchanged count shows that no half-finished copy was left behind, and creating "last"
    // below shows that the free slot can still be used.
    EXPECT_EQ(scene.entityCount(), Registry::kMaxEntities - 1);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].level, LogLevel::Error);

    EXPECT_FALSE(isNull(scene.createEntity("last")));
    EXPECT_EQ(scene.createEntity("overflow"), nullEntity);
    EXPECT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(scene.entityCount(), Registry::kMaxEntities);
    // Every entity but "child" is a root. The last root being "last" confirms that the refused
    // "overflow" never entered the list.
    EXPECT_EQ(scene.roots().size(), Registry::kMaxEntities - 1);
    EXPECT_EQ(scene.nameOf(scene.roots().back()), "last");
}

// A chain this deep would overflow the stack if any walk recursed.
TEST(SceneDepth, HundredThousandDeepChainSurvivesEveryWalk)
{
    constexpr int kDepth = 100'000;
    Scene scene("Deep");
    const Entity top = scene.createEntity("link");
    Entity leaf = top;
    for (int i = 1; i < kDepth; ++i) {
        // Each new link becomes the parent of the next one, so the tree is a single chain with one
        // entity per level.
        leaf = scene.createEntity("link", Uuid(), leaf);
        scene.registry().get<TransformComponent>(leaf).position = {0.0f, 1.0f, 0.0f};
    }
    // The only camera sits at the very bottom, so primaryCamera has to walk the entire chain to
    // find it.
    scene.registry().emplace<CameraComponent>(leaf);

    scene.updateWorldTransforms();
    // Every link except the top adds 1 to y, so the leaf is at 99999. Whole numbers of this size
    // are exact in float, which allows an exact comparison.
    EXPECT_EQ(scene.registry().get<WorldTransformComponent>(leaf).matrix[3].y, kDepth - 1.0f);
    EXPECT_EQ(scene.worldMatrix(leaf)[3].y, kDepth - 1.0f);
    EXPECT_EQ(scene.primaryCamera(), leaf);
    EXPECT_TRUE(scene.isAncestor(top, leaf));
    // Refusing this cycle requires following the parents from the leaf all the way up to the top.
    EXPECT_FALSE(scene.setParent(top, leaf));

    const Entity copy = scene.duplicateEntity(top);
    ASSERT_TRUE(scene.isValid(copy));
    EXPECT_EQ(scene.entityCount(), 2u * kDepth);
    Entity copyLeaf = copy;
    // Starts at 1 to count the copied top itself; each step down adds one, so a complete copy
    // gives kDepth.
    int depth = 1;
    while (!scene.childrenOf(copyLeaf).empty()) {
        copyLeaf = scene.childrenOf(copyLeaf).front();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_TRUE(scene.registry().allOf<CameraComponent>(copyLeaf));

    // The source goes first and the copy must survive whole, which shows that the two chains share
    // no entities.
    scene.destroyEntity(top);
    EXPECT_EQ(scene.entityCount(), static_cast<std::uint64_t>(kDepth));
    EXPECT_EQ(scene.roots(), (std::vector<Entity>{copy}));
    scene.destroyEntity(copy);
    EXPECT_EQ(scene.entityCount(), 0u);
    EXPECT_TRUE(scene.roots().empty());
}

} // namespace
} // namespace orvane::scene_tests
