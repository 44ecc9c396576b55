/*
 * Takes a small tree of entities through the prefab round trip: savePrefab or prefabToJson writes
 * it, loadPrefab or prefabFromString reads the document back, and instantiatePrefab builds it in a
 * scene. Copies are compared through shapeOf, which leaves identifiers out because an instance
 * gets new ones. Refusals are checked at two levels: loading judges the text, the format and the
 * entity list, while instantiating judges the records and must leave the scene's serialized text
 * unchanged when one of them is bad.
 */
#include <orvane/scene/Prefab.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// Pre-order of a subtree.
std::vector<Entity> subtree(const Scene& scene, Entity root)
{
    std::vector<Entity> order;
    std::vector<Entity> pending{root};
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        order.push_back(entity);
        const auto& children = scene.childrenOf(entity);
        // Children go on the stack in reverse, so the first child is popped first. For buildTree's
        // result the stack goes [Tower], [Roof, Floor], [Roof, Lamp], [Roof], which gives the
        // order Tower, Floor, Lamp, Roof.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}

// Names, components and the shape of a subtree, without identifiers.
Json shapeOf(const Scene& scene, Entity root)
{
    const std::vector<Entity> order = subtree(scene, root);
    Json shape = Json::array();
    for (const Entity entity : order) {
        Json record = SceneSerializer::entityToJson(scene, entity);
        // Both keys hold identifiers, which differ between two instances of one prefab; the
        // parent's place in the pre-order stands in for them below.
        record.erase("uuid");
        record.erase("parent");
        const auto parent = std::find(order.begin(), order.end(), scene.parentOf(entity));
        // The root may have a parent outside the subtree, for which find gives end(), so it is set
        // to -1 by hand. The other parents are in the list already: Tower, Floor, Lamp and Roof
        // get -1, 0, 1 and 0.
        record["parentIndex"] = entity == root ? -1 : static_cast<int>(parent - order.begin());
        shape.push_back(std::move(record));
    }
    return shape;
}

// Level 1 root with two children; the first child has a grandchild.
Entity buildTree(Scene& scene, Entity parent)
{
    const Entity root = scene.createEntity("Tower", Uuid(), parent);
    scene.registry().get<TransformComponent>(root).position = {1.0f, 2.0f, 3.0f};
    const Entity floor = scene.createEntity("Floor", Uuid(), root);
    auto& mesh = scene.registry().emplace<MeshRendererComponent>(floor);
    mesh.mesh = MeshPrimitive::Plane;
    mesh.baseColor = {0.1f, 0.2f, 0.3f};
    const Entity lamp = scene.createEntity("Lamp", Uuid(), floor);
    scene.registry().emplace<LightComponent>(lamp).type = LightType::Point;
    // Created after Lamp but a child of the root, so it comes last in pre-order and shows that
    // siblings follow the first child's whole subtree.
    scene.createEntity("Roof", Uuid(), root);
    return root;
}

std::set<Uuid> uuidsOf(const Scene& scene, Entity root)
{
    std::set<Uuid> ids;
    for (const Entity entity : subtree(scene, root)) {
        ids.insert(scene.uuidOf(entity));
    }
    return ids;
}

TEST(Prefab, SavedSubtreeInstantiatesTwiceWithFreshIdentifiers)
{
    test::TempDir folder;
    Scene source("Source");
    const Entity holder = source.createEntity("Holder");
    const Entity tower = buildTree(source, holder);
    const Json sourceShape = shapeOf(source, tower);
    // Taken before the save and compared at the end, to show that saving and instantiating
    // elsewhere leave the source scene untouched.
    const std::string sourceText = SceneSerializer::toString(source);

    // Nothing here creates the folder "nested", so savePrefab has to do it.
    const auto file = folder / "nested" / "Tower.oprefab";
    ASSERT_TRUE(savePrefab(source, tower, file).has_value());
    const auto document = loadPrefab(file);
    ASSERT_TRUE(document.has_value()) << document.error().message;
    EXPECT_EQ((*document)["format"], "orvane.prefab");
    EXPECT_EQ((*document)["version"], 1);
    ASSERT_EQ((*document)["entities"].size(), 4u);
    EXPECT_FALSE((*document)["entities"][0].contains("parent")) << "the root keeps no parent, though it had one";
    EXPECT_EQ((*document)["entities"][1]["name"], "Floor");
    EXPECT_EQ((*document)["entities"][2]["name"], "Lamp");

    Scene target("Target");
    const Entity anchor = target.createEntity("Anchor");
    const auto first = instantiatePrefab(target, *document, anchor);
    // The same document again, this time without a parent: the instance becomes the last root,
    // after Anchor. A document that instantiation had altered would show up in the second shape.
    const auto second = instantiatePrefab(target, *document, nullEntity);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(target.parentOf(*first), anchor);
    EXPECT_EQ(target.roots().back(), *second);

    EXPECT_EQ(shapeOf(target, *first), sourceShape);
    EXPECT_EQ(shapeOf(target, *second), sourceShape);
    // Starts with the source's identifiers, so an instance that reused one of them fails as well
    // as two instances sharing one. insert().second is false when the identifier is already in the
    // set.
    std::set<Uuid> seen = uuidsOf(source, tower);
    for (const Entity root : {*first, *second}) {
        for (const Uuid id : uuidsOf(target, root)) {
            EXPECT_TRUE(seen.insert(id).second) << "identifier used twice: " << id.toString();
        }
    }
    // The root's stored transform is now local to its new parent, and world
    // transforms are up to date.
    EXPECT_EQ(target.registry().get<WorldTransformComponent>(*first).matrix, target.worldMatrix(*first));
    EXPECT_EQ(SceneSerializer::toString(source), sourceText);

    // Saved text: indented, one final line feed.
    std::ifstream in(file, std::ios::binary);
    // The parentheses around the first argument are needed: without them the line would declare a
    // function named text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, *writeJson(*document) + "\n");
}

TEST(Prefab, SavesAChildOrLeafWithoutParent)
{
    Scene scene("Scene");
    const Entity tower = buildTree(scene, nullEntity);
    // Floor is Tower's first child and Lamp is Floor's only one, so this is a leaf two levels
    // below the root.
    const Entity lamp = scene.childrenOf(scene.childrenOf(tower)[0])[0];
    const Json document = prefabToJson(scene, lamp);
    ASSERT_EQ(document["entities"].size(), 1u);
    EXPECT_FALSE(document["entities"][0].contains("parent"));
    EXPECT_EQ(document["entities"][0]["name"], "Lamp");

    test::TempDir folder;
    const auto file = folder / "none.oprefab";
    // This handle was never given out by the scene. The save must refuse it before it creates the
    // file, as the last check shows.
    const auto saved = savePrefab(scene, Entity{12345}, file);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message, "no entity to save as a prefab");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Prefab, LoadRefusesWhatIsNotAPrefab)
{
    struct Case {
        std::string name;
        std::string text;
    };
    // Documents with one flaw each. The list [{}] is enough for loading, as the version check at
    // the end shows, so the comment and the two wrong formats are refused for that flaw alone and
    // not for their empty record.
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": \"orvane.prefab\", "},
        {"comment", "// x\n{\"format\": \"orvane.prefab\", \"entities\": [{}]}"},
        {"array", "[{\"format\": \"orvane.prefab\"}]"},
        {"number", "42"},
        {"format a number", "{\"format\": 1, \"entities\": [{}]}"},
        {"format in other case", "{\"format\": \"Orvane.Prefab\", \"entities\": [{}]}"},
        {"no entities", "{\"format\": \"orvane.prefab\"}"},
        {"entities an object", "{\"format\": \"orvane.prefab\", \"entities\": {}}"},
        {"empty entities", "{\"format\": \"orvane.prefab\", \"entities\": []}"},
    };
    test::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "Bad.oprefab";
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before loadPrefab opens it. Truncating matters because the cases share one file
        // name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const auto loaded = loadPrefab(file);
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().message, "Bad.oprefab is not a Orvane prefab");
    }
    // A file that cannot be opened is reported as such, apart from the message for wrong content.
    const auto missing = loadPrefab(folder / "missing.oprefab");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message.find("cannot open"), std::string::npos) << missing.error().message;

    // Version is never looked at.
    const auto other = prefabFromString(R"({"format": "orvane.prefab", "version": 99, "entities": [{}]})", "x");
    EXPECT_TRUE(other.has_value());
}

TEST(Prefab, FailedInstantiationLeavesTheSceneAsItWas)
{
    struct Case {
        std::string name;
        std::string entities;
        std::string message;
    };
    // Several lists begin with a good record and fail at a later one, so a version that creates
    // entities as it reads must also take them back. A parent counts only if its record came
    // earlier: "3" naming "2" fails although "2" follows.
    const std::vector<Case> cases = {
        {"first record names a parent", R"([{"uuid": "1", "parent": "2"}, {"uuid": "2"}])",
         "prefab entity refers to a parent defined after it"},
        {"second root", R"([{"uuid": "1", "name": "A"}, {"uuid": "2", "name": "B"}])", "a prefab has exactly one root"},
        {"record not an object", R"([{"uuid": "1"}, 5])", "malformed prefab entity"},
        {"name not text", R"([{"uuid": "1"}, {"parent": "1", "name": 7}])", "malformed prefab entity"},
        {"parent defined later", R"([{"uuid": "1"}, {"uuid": "3", "parent": "2"}, {"uuid": "2", "parent": "1"}])",
         "prefab entity refers to a parent defined after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Scene");
        buildTree(scene, nullEntity);
        const std::string before = SceneSerializer::toString(scene);
        const auto count = scene.entityCount();
        const Json document = {{"format", "orvane.prefab"}, {"entities", Json::parse(c.entities)}};
        // The instance would go below the existing Tower, so leftovers would change both the
        // entity count and the text compared below.
        const auto result = instantiatePrefab(scene, document, scene.roots().front());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(scene.entityCount(), count);
        EXPECT_EQ(SceneSerializer::toString(scene), before);
    }

    Scene scene("Scene");
    // Not an object, an object without the key, and a value that is not an array share one
    // message. An empty array is no error; RecordsConnectByTheirUuidTextOnly covers it.
    for (const Json& document : {Json(42), Json::object(), Json{{"entities", 3}}}) {
        const auto result = instantiatePrefab(scene, document, nullEntity);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, "the prefab document has no entities");
    }
    EXPECT_EQ(scene.entityCount(), 0u);
}

TEST(Prefab, RecordsConnectByTheirUuidTextOnly)
{
    Scene scene("Scene");
    // A null parent is a root; a missing name is "Entity"; a record without uuid
    // cannot be a parent; the later of two equal uuid texts takes the children.
    const Json document = {{"entities", Json::parse(R"([
        {"uuid": "a", "parent": null, "components": {"Unknown": {}}},
        {"uuid": "b", "parent": "a", "name": "First"},
        {"parent": "a", "name": "Anonymous"},
        {"uuid": "b", "parent": "a", "name": "Second"},
        {"uuid": "c", "parent": "b", "name": "Child"}
    ])")}};
    test::LogCapture log;
    // The document has no "format" key: that is checked on loading, not here.
    const auto root = instantiatePrefab(scene, document, nullEntity);
    ASSERT_TRUE(root.has_value()) << root.error().message;
    EXPECT_EQ(scene.nameOf(*root), "Entity");
    const auto& children = scene.childrenOf(*root);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(scene.nameOf(children[0]), "First");
    EXPECT_EQ(scene.nameOf(children[1]), "Anonymous");
    EXPECT_EQ(scene.nameOf(children[2]), "Second");
    // "Child" names parent "b", which two records carry. The second one, "Second", was read last
    // and owns the text by then, so "First" stays childless.
    EXPECT_TRUE(scene.childrenOf(children[0]).empty());
    ASSERT_EQ(scene.childrenOf(children[2]).size(), 1u);
    EXPECT_EQ(scene.nameOf(scene.childrenOf(children[2])[0]), "Child");
    EXPECT_FALSE(log.texts(LogLevel::Warn).empty()) << "the unknown component is warned about";

    // An empty list succeeds but creates nothing, so callers have to check the returned entity for
    // null as well as the result for an error.
    const auto none = instantiatePrefab(scene, Json{{"entities", Json::array()}}, nullEntity);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(isNull(*none));
}

TEST(Prefab, TellsPrefabFilesByExtension)
{
    struct Case {
        const char* path;
        bool prefab;
    };
    // Letter case does not matter and only the last extension of the last path element counts:
    // "Tower.oprefab.bak" ends in .bak, and a folder's extension says nothing about the file in
    // it. A bare ".oprefab" is a name without an extension, as in std::filesystem.
    const std::vector<Case> cases = {
        {"Content/Tower.oprefab", true},
        {"Tower.OPREFAB", true},
        {"Tower.OPrefab", true},
        {"Tower.oprefab.bak", false},
        {".oprefab", false},
        {"Tower.oscene", false},
        {"Tower", false},
        {"dir.oprefab/Tower", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isPrefabFile(c.path), c.prefab);
    }
}

} // namespace
} // namespace orvane
