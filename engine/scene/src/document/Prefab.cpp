/*
 * Turns an entity and its descendants into a JSON document and builds new entities in a scene from
 * such a document. Saving walks the hierarchy so that a parent's record comes before those of its
 * children, and instantiating depends on that order, because it resolves a parent by looking among
 * the records already handled. Loading from text or from a file ends in the same format check.
 * Record uuids link records within one document, while the entities made from them get fresh
 * identifiers, so one document can be instantiated repeatedly in the same scene.
 */
#include <orvane/scene/Prefab.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Uuid.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kPrefabFormat = "orvane.prefab";
constexpr int kPrefabVersion = 1;

// An empty entity list fails too, so a document that passes has at least one record to become the
// root.
bool isPrefabDocument(const Json& document)
{
    const Json* format = jsonMember(document, "format");
    const Json* entities = jsonMember(document, "entities");
    return format != nullptr && format->is_string() && format->get_ref<const std::string&>() == kPrefabFormat &&
           entities != nullptr && entities->is_array() && !entities->empty();
}

// The parsed document when it is a prefab (null: the text was no JSON).
Result<Json> prefabDocument(Json* document, std::string_view fileName)
{
    // Text that is not JSON and JSON of another format give the same message.
    if (document == nullptr || !isPrefabDocument(*document)) {
        return makeError("{} is not a Orvane prefab", fileName);
    }
    return std::move(*document);
}

// Creates the records' entities; on failure the caller destroys the returned root,
// under which every entity made so far hangs.
Result<Entity> createRecords(Scene& scene, const Json& entities, Entity parent, Entity& root)
{
    // Keyed by the uuid text in the record, not by the new entity's identifier; a record without a
    // uuid cannot be named as a parent.
    std::unordered_map<std::string, Entity> byUuid;
    for (const Json& record : entities) {
        if (!record.is_object()) {
            return makeError("malformed prefab entity");
        }
        const Json* name = jsonMember(record, "name");
        if (name != nullptr && !name->is_string()) {
            return makeError("malformed prefab entity");
        }
        Entity recordParent = parent;
        const Json* parentText = jsonMember(record, "parent");
        if (parentText != nullptr && parentText->is_string()) {
            // Sees earlier records only, so a first record that names a parent fails here as well.
            const auto found = byUuid.find(parentText->get_ref<const std::string&>());
            if (found == byUuid.end()) {
                return makeError("prefab entity refers to a parent defined after it");
            }
            recordParent = found->second;
        } else if (!isNull(root)) {
            // A record without parent text counts as the root, and one has already been made.
            return makeError("a prefab has exactly one root");
        }

        const Entity entity = scene.createEntity(name != nullptr ? std::string_view(name->get_ref<const std::string&>())
                                                                 : std::string_view("Entity"),
                                                 Uuid::generate(), recordParent);
        if (isNull(entity)) {
            return makeError("the scene cannot hold the prefab's entities");
        }
        // Set before components are applied or further records read, so that a later failure
        // leaves the caller a handle to destroy.
        if (isNull(root)) {
            root = entity;
        }
        if (const Json* components = jsonMember(record, "components")) {
            SceneSerializer::applyComponents(scene, entity, *components, false);
        }
        if (const Json* uuid = jsonMember(record, "uuid"); uuid != nullptr && uuid->is_string()) {
            byUuid.insert_or_assign(uuid->get_ref<const std::string&>(), entity);
        }
    }
    return root;
}

} // namespace

// Walks depth first with a stack. For a root R with children A and B, where A has a child C, the
// stack goes [R], [B, A], [B, C], [B], and the records come out as R, A, C, B. Pushing children in
// reverse keeps siblings in scene order. An invalid root gives an empty entity list.
Json prefabToJson(const Scene& scene, Entity root)
{
    Json entities = Json::array();
    std::vector<Entity> pending;
    if (scene.isValid(root)) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        entities.push_back(SceneSerializer::entityToJson(scene, entity));
        const std::vector<Entity>& children = scene.childrenOf(entity);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    if (!entities.empty()) {
        // The root's parent lies outside the prefab; left in, createRecords would look it up among
        // no records and fail.
        entities.front().erase("parent");
    }
    Json document = Json::object();
    document["entities"] = std::move(entities);
    document["format"] = kPrefabFormat;
    document["version"] = kPrefabVersion;
    return document;
}

namespace {

// Shared by both savePrefab overloads, so the root is checked and the text complete before
// anything is written.
Result<std::string> prefabText(const Scene& scene, Entity root, const std::filesystem::path& file)
{
    if (!scene.isValid(root)) {
        return makeError("no entity to save as a prefab");
    }
    auto text = writeJson(prefabToJson(scene, root));
    if (!text) {
        return makeError("cannot save '{}': {}", file.string(), text.error().message);
    }
    *text += '\n';
    return text;
}

} // namespace

// The writers create the folders too; their errors name the failing step.
Result<void> savePrefab(const Scene& scene, Entity root, const std::filesystem::path& file)
{
    const Result<std::string> text = prefabText(scene, root, file);
    return text ? fs::writeTextFileAtomic(file, *text) : Result<void>(std::unexpected(text.error()));
}

Result<void> savePrefab(const Scene& scene, Entity root, const std::filesystem::path& projectRoot,
                        const std::filesystem::path& file)
{
    const Result<std::string> text = prefabText(scene, root, file);
    return text ? fs::writeProjectFile(projectRoot, file, *text, fs::LinkAtFile::Replace)
                : Result<void>(std::unexpected(text.error()));
}

Result<Json> prefabFromString(std::string_view text, std::string_view fileName)
{
    Result<Json> document = parseJson(text);
    return prefabDocument(document ? &*document : nullptr, fileName);
}

Result<Json> loadPrefab(const std::filesystem::path& file)
{
    JsonFileResult<Json> document = readJsonFile(file);
    // A file that cannot be read keeps its own error; other faults fall through to the "not a
    // prefab" message.
    if (!document && document.error().fault == JsonFileFault::Unreadable) {
        return std::unexpected(std::move(document.error().error));
    }
    return prefabDocument(document ? &*document : nullptr, file.filename().string());
}

bool isPrefabFile(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // Lowers ASCII letters by hand, independent of the locale, so "Tree.OPrefab" matches as
    // ".oprefab".
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension == ".oprefab";
}

Result<Entity> instantiatePrefab(Scene& scene, const Json& document, Entity parent)
{
    const Json* entities = jsonMember(document, "entities");
    if (entities == nullptr || !entities->is_array()) {
        return makeError("the prefab document has no entities");
    }
    Entity root = nullEntity;
    auto created = createRecords(scene, *entities, parent, root);
    if (!created) {
        // Takes back a partly built hierarchy, so a failed instantiation leaves none of its
        // entities behind.
        scene.destroyEntity(root);
        return created;
    }
    scene.updateWorldTransforms();
    return root;
}

} // namespace orvane
