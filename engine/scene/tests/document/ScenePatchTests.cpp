/*
 * Pins down the patch between two states of a scene, the index it is computed from, and what
 * applying it does. The usual path builds a small scene, edits a copy with the same identifiers,
 * lets diff index and compare both, checks the JSON records, then applies the patch to the first
 * scene and compares the serialized texts. Since applyTo changes the scene it is given, table
 * cases build their scenes anew. The SceneIndex tests cover what the comparison rests on:
 * repeated, missing and malformed identifiers, sibling positions, and who keeps the document
 * alive.
 */
#include <orvane/scene/ScenePatch.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/JsonText.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>

namespace orvane {
namespace {

using Json = nlohmann::json;
using test::LogCapture;

// The form documents and patches use: 16 lower-case hex digits, so id(0x10) is "0000000000000010".
std::string id(std::uint64_t value)
{
    return Uuid(value).toString();
}

// The direction matters: the result turns before into after.
ScenePatch diff(const Scene& before, const Scene& after)
{
    return ScenePatch::between(SceneIndex::fromScene(before), SceneIndex::fromScene(after));
}

// The copy keeps the identifiers, without which diff would see unrelated entities.
std::unique_ptr<Scene> copyOf(const Scene& scene)
{
    return SceneSerializer::clone(scene).value();
}

// Entities named by their letter, with identifiers 1, 2, 3... in creation order.
std::unique_ptr<Scene> roots(std::string_view names)
{
    // "abd" gives a, b and d the identifiers 1, 2 and 3: the number follows the position, not the
    // letter.
    auto scene = std::make_unique<Scene>("S");
    std::uint64_t next = 1;
    for (const char name : names) {
        scene->createEntity(std::string(1, name), Uuid(next++));
    }
    return scene;
}

// Joined without separators, which stays readable as an order because the names have one letter.
std::string namesOf(const Scene& scene, const std::vector<Entity>& entities)
{
    std::string names;
    for (const Entity entity : entities) {
        names += scene.nameOf(entity);
    }
    return names;
}

// Siblings are visited last to first, so with repeated names the match is not the first in
// document order; the tests use unique names. An unknown name gives nullEntity.
Entity named(const Scene& scene, std::string_view name)
{
    std::vector<Entity> pending(scene.roots().begin(), scene.roots().end());
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        if (scene.nameOf(entity) == name) {
            return entity;
        }
        const std::vector<Entity>& children = scene.childrenOf(entity);
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return nullEntity;
}

void reorderRoots(Scene& scene, std::string_view order)
{
    // Filling the places from the front keeps the finished ones in position. For "cadb" to "abcd",
    // a goes to 0 and gives "acdb", then b goes to 1 and gives "abcd"; the last two steps change
    // nothing.
    for (std::size_t i = 0; i < order.size(); ++i) {
        scene.setParent(named(scene, std::string(1, order[i])), nullEntity, i);
    }
}

TEST(ScenePatch, SameStateGivesTheEmptyPatch)
{
    const auto scene = roots("abc");
    scene->setParent(named(*scene, "c"), named(*scene, "a"));
    const ScenePatch patch = diff(*scene, *scene);
    EXPECT_TRUE(patch.empty());
    // The two lists are written even when empty, while the environment and the name appear only
    // when they changed.
    EXPECT_EQ(patch.toJson(), Json::parse(R"({"upserts": [], "removals": []})"));
}

TEST(ScenePatch, PartialRecordsCarryOnlyWhatChanged)
{
    struct Case {
        const char* name;
        void (*edit)(Scene&);
        const char* records;
    };
    // Each edit starts from the roots a, b and c, where b has a Light and the child x. Each
    // expects a single record: moving x to root place 1 shifts b and c, yet they get none, since
    // their order among themselves is unchanged. The long near value is 0.05 as a float, widened
    // to double.
    const Case cases[] = {
        {"rename", [](Scene& s) { s.rename(named(s, "b"), "B2"); }, R"([{"uuid": "0000000000000002", "name": "B2"}])"},
        {"move under another parent", [](Scene& s) { s.setParent(named(s, "c"), named(s, "a")); },
         R"([{"uuid": "0000000000000003", "move": {"parent": "0000000000000001", "index": 0}}])"},
        {"move to the roots", [](Scene& s) { s.setParent(named(s, "x"), nullEntity, 1); },
         R"([{"uuid": "0000000000000004", "move": {"parent": null, "index": 1}}])"},
        {"add a component", [](Scene& s) { s.registry().emplace<CameraComponent>(named(s, "a")).fov = 40.0f; },
         R"([{"uuid": "0000000000000001", "added": ["Camera"],
              "components": {"Camera": {"fov": 40.0, "near": 0.05000000074505806, "primary": true}}}])"},
        {"remove a component", [](Scene& s) { s.registry().remove<LightComponent>(named(s, "b")); },
         R"([{"uuid": "0000000000000002", "removed": ["Light"]}])"},
        {"change one field", [](Scene& s) { s.registry().get<LightComponent>(named(s, "b")).range = 2.5f; },
         R"([{"uuid": "0000000000000002", "components": {"Light": {"range": 2.5}}}])"},
        {"flip the sign of a zero",
         [](Scene& s) { s.registry().get<TransformComponent>(named(s, "a")).position.y = -0.0f; },
         R"([{"uuid": "0000000000000001", "components": {"Transform": {"position": [0.0, -0.0, 0.0]}}}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = roots("abc");
        before->registry().emplace<LightComponent>(named(*before, "b"));
        before->createEntity("x", Uuid(4), named(*before, "b"));
        // Copied after the Light and x are in place, so that only the case's own edit differs.
        const auto after = copyOf(*before);
        c.edit(*after);
        const ScenePatch patch = diff(*before, *after);
        // Json compares numbers by value, so -0.0 equals 0.0 here. That the sign really arrives is
        // shown by the text comparison after the patch is applied.
        EXPECT_EQ(Json(patch.upserts), Json::parse(c.records));
        EXPECT_TRUE(patch.removals.empty());
        EXPECT_FALSE(patch.environment || patch.name);

        ASSERT_TRUE(patch.applyTo(*before).has_value());
        EXPECT_EQ(SceneSerializer::toString(*before), SceneSerializer::toString(*after));
    }
}

TEST(ScenePatch, EnvironmentAndNameChangesCarryTheirKeysAlone)
{
    const auto before = roots("a");
    const auto after = copyOf(*before);
    after->environment().fogDensity = 0.5f;
    after->setName("Renamed");
    const ScenePatch patch = diff(*before, *after);
    EXPECT_TRUE(patch.upserts.empty());
    // Only the changed key is carried, so a patch does not overwrite other environment values at
    // the receiver.
    EXPECT_EQ(patch.environment, Json::parse(R"({"fogDensity": 0.5})"));
    EXPECT_EQ(patch.name, "Renamed");
    ASSERT_TRUE(patch.applyTo(*before).has_value());
    EXPECT_EQ(SceneSerializer::toString(*before), SceneSerializer::toString(*after));
}

TEST(ScenePatch, ReorderedSiblingsMoveOnlyOffTheLongestKeptChain)
{
    struct Case {
        const char* before;
        const char* after;
        const char* moved; // names with their "index", in record order
    };
    // Siblings that already stand in the right relative order stay, and the others move to their
    // index in the target. From "abcde" to "ebcda" the chain b, c, d is kept, and e and a move. In
    // "edcba" no two are in target order, so one entity stays and four move. "cadb" has several
    // chains of length two; c and d are the ones kept.
    const Case cases[] = {
        {"cadb", "abcd", "a0 b1"},
        {"abcde", "ebcda", "e0 a4"},
        {"edcba", "abcde", "a0 b1 c2 d3"},
        {"abcde", "abcde", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        const auto before = roots(c.before);
        const auto after = copyOf(*before);
        reorderRoots(*after, c.after);
        const ScenePatch patch = diff(*before, *after);
        std::string moved;
        for (const Json& record : patch.upserts) {
            // A pure reorder carries nothing but the uuid and the move.
            ASSERT_EQ(record.size(), 2u) << record.dump();
            EXPECT_TRUE(record["move"]["parent"].is_null());
            // Looked up in the scene before the patch is applied; the reorder changes no names, so
            // either state would give the same letter.
            const Entity entity = before->findByUuid(Uuid::parse(record["uuid"].get<std::string>()).value());
            moved += (moved.empty() ? "" : " ") + before->nameOf(entity) + record["move"]["index"].dump();
        }
        EXPECT_EQ(moved, c.moved);
        ASSERT_TRUE(patch.applyTo(*before).has_value());
        EXPECT_EQ(namesOf(*before, before->roots()), c.after);
    }
}

TEST(ScenePatch, NewEntitiesComeAsFullRecordsParentFirst)
{
    const auto before = roots("a");
    const auto after = copyOf(*before);
    const Entity parent = after->createEntity("P", Uuid(0x10));
    after->createEntity("C", Uuid(0x11), parent);
    // Moved to the front after C was added, so the records show that P's index is its final place
    // and not where it was created.
    after->setParent(parent, nullEntity, 0);
    const ScenePatch patch = diff(*before, *after);
    ASSERT_EQ(patch.upserts.size(), 2u);
    EXPECT_EQ(patch.upserts[0]["uuid"], id(0x10));
    EXPECT_EQ(patch.upserts[0]["full"], true);
    EXPECT_EQ(patch.upserts[0]["index"], 0);
    // A full record of a root leaves the parent out, whereas a move to the roots writes it as
    // null.
    EXPECT_FALSE(patch.upserts[0].contains("parent"));
    // C's parent is itself new, so P's record has to come first for the parent to exist when C is
    // placed.
    EXPECT_EQ(patch.upserts[1]["parent"], id(0x10));
    EXPECT_TRUE(patch.upserts[1]["components"].contains("Transform"));

    ASSERT_TRUE(patch.applyTo(*before).has_value());
    EXPECT_EQ(SceneSerializer::toString(*before), SceneSerializer::toString(*after));
}

TEST(ScenePatch, DeletingAParentRemovesTheWholeSubtree)
{
    const auto before = roots("ab");
    // The tree is a(1) with c(3) and below it d(4), beside b(2).
    const Entity child = before->createEntity("c", Uuid(3), named(*before, "a"));
    before->createEntity("d", Uuid(4), child);
    const auto after = copyOf(*before);
    after->destroyEntity(named(*after, "a"));
    const ScenePatch patch = diff(*before, *after);
    // The descendants are listed too, not just the top of the deleted subtree, so a peer can tell
    // from the patch alone which entities went.
    EXPECT_EQ(patch.removals, (std::vector<Uuid>{Uuid(1), Uuid(3), Uuid(4)}));
    EXPECT_TRUE(patch.upserts.empty());
    ASSERT_TRUE(patch.applyTo(*before).has_value());
    EXPECT_EQ(before->entityCount(), 1u);
}

// The cases where applying the records one by one, in order, loses data or the
// target order: each must reach the target document exactly.
TEST(ScenePatch, ReachesTheTargetWhereRecordOrderAloneWouldNot)
{
    struct Case {
        const char* name;
        void (*edit)(Scene&);
    };
    const Case cases[] = {
        // The roots [X, K] with M under K become the roots [K, M] with X under M.
        {"sibling order across moves",
         [](Scene& s) {
             // M lands between X and K. X then leaves the roots, so M ends at place 0 although it
             // was inserted at 1: an index is only right once the other moves are done.
             s.setParent(named(s, "M"), nullEntity, 1);
             s.setParent(named(s, "X"), named(s, "M"));
         }},
        {"child moved out of a deleted parent",
         [](Scene& s) {
             // M and its child G must survive. Destroying K while M is still below it would take
             // both along.
             s.setParent(named(s, "M"), nullEntity, 0);
             s.destroyEntity(named(s, "K"));
         }},
        {"child moved under a sibling of its deleted parent",
         [](Scene& s) {
             // The new parent X is a root that stays, so M and G end below it and K goes alone.
             s.setParent(named(s, "M"), named(s, "X"));
             s.destroyEntity(named(s, "K"));
         }},
        {"grandchild moved out of two deleted ancestors",
         [](Scene& s) {
             // Both K and M go, and G has to be out from under both before that happens.
             s.setParent(named(s, "G"), nullEntity, 1);
             s.destroyEntity(named(s, "K"));
         }},
        {"parent and child swap places",
         [](Scene& s) {
             // K can go under M only after M has left K. The other way round the move would make a
             // cycle, which the scene refuses.
             s.setParent(named(s, "M"), nullEntity, 0);
             s.setParent(named(s, "K"), named(s, "M"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting tree is the root X, and the root K with M below it and G below M.
        Scene before("S");
        before.createEntity("X", Uuid(1));
        const Entity k = before.createEntity("K", Uuid(2));
        const Entity m = before.createEntity("M", Uuid(3), k);
        before.createEntity("G", Uuid(4), m);
        const auto after = copyOf(before);
        c.edit(*after);
        // The patch is complete before applyTo runs, so it is safe for the same scene to be its
        // source and its target.
        ASSERT_TRUE(diff(before, *after).applyTo(before).has_value());
        EXPECT_EQ(SceneSerializer::toString(before), SceneSerializer::toString(*after));
    }
}

TEST(ScenePatch, AppliesEverythingItCanAndReturnsTheFirstFailure)
{
    auto scene = roots("abd");
    const Entity a = named(*scene, "a");
    // c sits below a, which makes the first record's move of a under c a cycle.
    scene->createEntity("c", Uuid(0xc), a);
    scene->registry().emplace<LightComponent>(named(*scene, "b"));
    // The shape check lets "zz" and the text in "full" through, as it wants only a text uuid in
    // each upsert; these errors come up in applyTo. The second record for entity 2 changes Light's
    // range, but its Camera is not in "added" and b has none, so it is skipped.
    const auto patch = ScenePatch::fromJson(Json::parse(R"({
      "upserts": [
        {"uuid": "1", "move": {"parent": "c", "index": 0}},
        {"uuid": "2", "name": "B", "move": {"parent": "99", "index": 7}},
        {"uuid": "77", "name": "nobody"},
        {"uuid": "zz"},
        {"uuid": "3", "full": "yes"},
        {"uuid": "2", "components": {"Camera": {"fov": 10}, "Light": {"range": 4}, "Nope": {}},
         "removed": ["Transform", 5, "Decal"]},
        {"uuid": "3", "full": true, "name": "D", "index": 0, "components": {"Camera": {"fov": 20}}}
      ],
      "environment": {"exposure": 2},
      "name": "Patched"})"));
    ASSERT_TRUE(patch.has_value()) << patch.error().message;

    LogCapture log;
    const auto applied = patch->applyTo(*scene);
    ASSERT_FALSE(applied.has_value());
    // The first failure in record order is returned, without the "patch: " prefix of the log.
    EXPECT_EQ(applied.error().message, "cannot move 0000000000000001 under its own descendant");
    // The list is compared whole, so it also fixes what passes without a warning: the unknown
    // entity 77, the missing parent 99, the unknown component, and the number in "removed".
    EXPECT_EQ(log.texts(LogLevel::Warn),
              (std::vector<std::string>{"patch: cannot move 0000000000000001 under its own descendant",
                                        "patch: invalid UUID 'zz': not a hex number",
                                        "patch: entity record 0000000000000003 has a 'full' that is not a boolean"}));

    // a stays where it was; b went to the end of the roots, as its parent is gone;
    // d, which exists, was renamed, placed and re-componented by its full record.
    EXPECT_EQ(namesOf(*scene, scene->roots()), "DaB");
    EXPECT_EQ(namesOf(*scene, scene->childrenOf(a)), "c");
    const Entity b = named(*scene, "B");
    EXPECT_FALSE(scene->registry().allOf<CameraComponent>(b));
    EXPECT_EQ(scene->registry().get<LightComponent>(b).range, 4.0f);
    EXPECT_EQ(scene->registry().get<CameraComponent>(named(*scene, "D")).fov, 20.0f);
    // Every entity keeps its Transform: "removed" cannot take it, nor can a full
    // record that leaves it out.
    EXPECT_TRUE(scene->registry().allOf<TransformComponent>(b));
    EXPECT_TRUE(scene->registry().allOf<TransformComponent>(named(*scene, "D")));
    EXPECT_TRUE(isNull(scene->findByUuid(Uuid(0x77))));
    // The environment and the name come through although earlier records failed.
    EXPECT_EQ(scene->environment().exposure, 2.0f);
    EXPECT_EQ(scene->name(), "Patched");
}

TEST(ScenePatch, FromJsonChecksTheShapeInOrder)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // One case has two faults, a uuid that is not text and removals that are not an array. The
    // upsert is reported, so the upserts are checked first. A null name is an error and not the
    // same as an absent one.
    const Case cases[] = {
        {"[]", "patch is not an object"},
        {R"({"upserts": {}})", "patch upserts must be an array"},
        {R"({"upserts": [{"name": "A"}]})", "patch upsert without a uuid"},
        {R"({"upserts": [{"uuid": 5}], "removals": 3})", "patch upsert without a uuid"},
        {R"({"upserts": [7]})", "patch upsert without a uuid"},
        {R"({"removals": "1"})", "patch removals must be an array"},
        {R"({"removals": [1]})", "patch removal is not a string"},
        {R"({"removals": ["12g"]})", "invalid UUID '12g': not a hex number"},
        {R"({"removals": [""]})", "invalid UUID '': expected 1-16 hex digits"},
        {R"({"environment": []})", "patch environment must be an object"},
        {R"({"name": null})", "patch name must be a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto patch = ScenePatch::fromJson(Json::parse(c.text));
        ASSERT_FALSE(patch.has_value());
        EXPECT_EQ(patch.error().message, c.message);
    }

    // Record contents are kept as they are, even a uuid that cannot be parsed. Removals are parsed
    // at once, so "AB" comes back padded and in lower case, and the unknown top-level key is
    // dropped.
    const auto patch = ScenePatch::fromJson(Json::parse(R"({
      "removals": ["AB"], "upserts": [{"uuid": "not checked here", "x": [1]}], "other": 1})"));
    ASSERT_TRUE(patch.has_value());
    EXPECT_EQ(patch->toJson(), Json::parse(R"({
      "removals": ["00000000000000ab"], "upserts": [{"uuid": "not checked here", "x": [1]}]})"));
    EXPECT_TRUE(ScenePatch::fromJson(Json::object())->empty());
}

TEST(ScenePatch, TouchedListsRemovalsThenParsableRecords)
{
    ScenePatch patch;
    patch.removals = {Uuid(5)};
    patch.upserts = {Json::parse(R"({"uuid": "7"})"), Json::parse(R"({"uuid": "x"})"), Json(3),
                     Json::parse(R"({"uuid": "5"})")};
    // The text "x" and the number 3 are passed over. Identifier 5 stands twice, as a removal and
    // as a record, so callers have to expect repeats.
    EXPECT_EQ(patch.touched(), (std::vector<Uuid>{Uuid(5), Uuid(7), Uuid(5)}));
}

// The uuids of the records an index lists, in its order.
std::vector<std::string_view> uuidsOf(const SceneIndex& index, std::span<const std::uint32_t> places)
{
    // The views point at text the index holds or refers to, so the index has to outlive them.
    std::vector<std::string_view> uuids;
    for (const std::uint32_t place : places) {
        uuids.push_back(index.records()[place].uuid);
    }
    return uuids;
}

TEST(SceneIndex, IndexesWhatHasATextIdentifier)
{
    // Four of the seven entries are skipped or repeated: the number as uuid, the record without
    // one and the bare 7 are left out, and "a" comes twice. That leaves four records but three
    // distinct entries.
    const SceneIndex index = *SceneIndex::fromDocument(Json::parse(R"({
      "name": "N", "environment": {"tint": 1},
      "entities": [
        {"uuid": "a", "name": "first"}, {"uuid": 5}, {"name": "no id"}, 7,
        {"uuid": "b", "parent": null}, {"uuid": "c", "parent": "a"},
        {"uuid": "a", "parent": "b", "name": "second"}
      ]})"));
    EXPECT_EQ(index.name(), "N");
    EXPECT_EQ(index.environment(), Json::parse(R"({"tint": 1})"));
    std::vector<std::string_view> order;
    for (const SceneIndex::Record& record : index.records()) {
        order.push_back(record.uuid);
    }
    EXPECT_EQ(order, (std::vector<std::string_view>{"a", "b", "c", "a"}));
    EXPECT_EQ(index.entries().size(), 3u);
    ASSERT_NE(index.find("a"), nullptr);
    // For a repeated identifier the first record is kept as its content, while the parent comes
    // from the last one.
    EXPECT_EQ((*index.find("a")->record)["name"], "first");
    EXPECT_EQ(index.find("a")->parent, "b");
    EXPECT_EQ(index.find("unknown"), nullptr);
    // The empty text stands for the root level, both for a missing parent and for a null one. "a"
    // appears here and also under "b", since each record is listed where it says it belongs.
    EXPECT_EQ(uuidsOf(index, index.children("")), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(uuidsOf(index, index.children("b")), (std::vector<std::string_view>{"a"}));
    EXPECT_TRUE(index.children("c").empty());
    EXPECT_EQ(index.positionOf("b"), 1u);
    EXPECT_EQ(index.positionOf("c"), 0u);
    EXPECT_EQ(index.positionOf("a"), 0u) << "its place under its last parent";
    // Zero is also the place of a first child, so find has to be asked to learn whether an
    // identifier exists.
    EXPECT_EQ(index.positionOf("unknown"), 0u);

    // Entities that are no array and an environment that is no object are read as empty instead of
    // being refused, unlike a name that is not text.
    for (const char* shape : {R"({"entities": {}})", R"({"entities": null, "environment": 1})"}) {
        SCOPED_TRACE(shape);
        const auto empty = SceneIndex::fromDocument(Json::parse(shape));
        ASSERT_TRUE(empty.has_value()) << empty.error().message;
        EXPECT_TRUE(empty->records().empty());
        EXPECT_TRUE(empty->name().empty());
        EXPECT_EQ(empty->environment(), Json::object());
    }
    const SceneIndex none;
    EXPECT_TRUE(none.records().empty());
    EXPECT_TRUE(none.children("").empty());
    EXPECT_EQ(none.environment(), Json::object());
}

// An identifier listed under several parents takes its place from its first record
// under the last parent named.
TEST(SceneIndex, PlacesARepeatedIdentifierUnderItsLastParent)
{
    const SceneIndex index = *SceneIndex::fromDocument(Json::parse(R"({"entities": [
        {"uuid": "p"}, {"uuid": "q"}, {"uuid": "a"}, {"uuid": "x", "parent": "p"},
        {"uuid": "a", "parent": "p"}, {"uuid": "z", "parent": "p"}, {"uuid": "a", "parent": "p"}
      ]})"));
    EXPECT_EQ(index.find("a")->parent, "p");
    // Under p the records are x, a, z and a again. The last parent named for "a" is p and its
    // first record there has place 1, so its root record and the later repeat do not count.
    EXPECT_EQ(uuidsOf(index, index.children("p")), (std::vector<std::string_view>{"x", "a", "z", "a"}));
    EXPECT_EQ(index.positionOf("a"), 1u);
    EXPECT_EQ(index.positionOf("z"), 2u);
    EXPECT_EQ(index.positionOf("q"), 1u);
}

// An index built from a document the caller keeps refers into it; one built from a
// temporary keeps the document, and copies share it.
TEST(SceneIndex, RefersIntoAKeptDocumentAndKeepsATemporaryOne)
{
    const auto scene = roots("ab");
    const Json document = SceneSerializer::toJson(*scene);
    const SceneIndex referring = *SceneIndex::fromDocument(document);
    // Compares addresses: the index points at the record inside document and has made no copy, so
    // document must stay alive and unmoved while the index is used.
    EXPECT_EQ(referring.find(id(1))->record, &document["entities"][0]);

    SceneIndex copy;
    {
        // fromScene indexes a document of its own making. Once kept is gone, copy is the only
        // holder left, and reading through it shows that the document was shared and not lost.
        const SceneIndex kept = SceneIndex::fromScene(*scene);
        copy = kept;
    }
    ASSERT_EQ(copy.entries().size(), 2u);
    EXPECT_EQ(*copy.find(id(2))->record, document["entities"][1]);
    EXPECT_TRUE(ScenePatch::between(copy, referring).empty());
    // Json(document) is a temporary copy, so this index keeps its own document and must still
    // compare equal to the referring one.
    EXPECT_TRUE(ScenePatch::between(referring, *SceneIndex::fromDocument(Json(document))).empty());
}

// A peer's document that is not a scene must not index as an empty scene, which
// would compare as "every entity removed".
TEST(SceneIndex, RefusesADocumentThatIsNotAnObjectOrHasANameThatIsNotText)
{
    // The messages are nlohmann::json's own exception texts, passed on in the result instead of
    // being thrown. A library update that rewords them changes what is expected here.
    const struct {
        const char* document;
        const char* error;
    } cases[] = {
        {"[]", "[json.exception.type_error.306] cannot use value() with array"},
        {"null", "[json.exception.type_error.306] cannot use value() with null"},
        {R"("scene")", "[json.exception.type_error.306] cannot use value() with string"},
        {R"({"name": 3, "entities": [{"uuid": "a"}]})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"name": null})", "[json.exception.type_error.302] type must be string, but is null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto index = SceneIndex::fromDocument(Json::parse(c.document));
        ASSERT_FALSE(index.has_value());
        EXPECT_EQ(index.error().message, c.error);
    }
}

// Deep enough that any walk recursing on the hierarchy's depth would overflow the stack.
TEST(ScenePatch, AHundredThousandDeepChainLoadsDiffsAndApplies)
{
    Scene chain("Chain");
    Entity parent = nullEntity;
    for (std::uint64_t i = 1; i <= 100'000; ++i) {
        // Each entity is the only child of the one before, so identifier 1 is the top and 100,000
        // the bottom.
        parent = chain.createEntity("n", Uuid(i), parent);
    }
    auto loaded = SceneSerializer::clone(chain);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;

    // The deepest entity moves to the roots, and the whole chain hangs below it.
    Scene& scene = **loaded;
    const Entity top = scene.findByUuid(Uuid(1));
    const Entity bottom = scene.findByUuid(Uuid(100'000));
    // The bottom has to leave the chain first: while it is still a descendant of the top, putting
    // the top under it would be a cycle.
    ASSERT_TRUE(scene.setParent(bottom, nullEntity));
    ASSERT_TRUE(scene.setParent(top, bottom));
    const ScenePatch patch = diff(chain, scene);
    // Only the top and the bottom have a new parent. The entities between them moved along without
    // a record.
    EXPECT_EQ(patch.upserts.size(), 2u);
    ASSERT_TRUE(patch.applyTo(chain).has_value());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two documents of 100,000
    // records each.
    EXPECT_TRUE(SceneSerializer::toJson(chain) == SceneSerializer::toJson(scene));
}

} // namespace
} // namespace orvane
