/*
 * Tracks a scene against a snapshot of its last synced state, to tell local edits from remote
 * ones. takeLocalChanges() diffs the scene with the snapshot, moves the snapshot on and counts
 * each touched part as pending; receive() counts those parts down when the own patch comes back,
 * and applies the patches of others without the parts still pending. Applying ends in a new
 * snapshot, so local edits have to be taken before a remote patch is received, or the snapshot
 * absorbs them and no later take reports them.
 */
#include <orvane/collab/SceneSync.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

namespace orvane::collab {
namespace {

using Json = nlohmann::json;

// Scene-level changes (environment settings, the scene's name) are kept under this.
const std::string kSceneEntity = "#scene";

struct TouchedKey {
    std::string entity;
    std::string key;
};

// The prefixes keep component and field names apart from the plain keys: a component called "name"
// becomes "c:name", and its field "size" becomes "f:name.size".
std::string componentKey(const std::string& component)
{
    return "c:" + component;
}

std::string fieldKey(const std::string& component, const std::string& field)
{
    return "f:" + component + "." + field;
}

bool isFullRecord(const Json& record)
{
    return jsonBoolMember(record, "full").value_or(false);
}

std::string recordEntity(const Json& record)
{
    return std::string(jsonTextMember(record, "uuid").value_or(std::string_view()));
}

// The parts of entities and of the scene that a patch changes, in patch order;
// repeats stay, so counting them up and down stays symmetric.
std::vector<TouchedKey> touchedKeys(const ScenePatch& patch)
{
    std::vector<TouchedKey> keys;
    for (const Uuid& removed : patch.removals) {
        keys.push_back({removed.toString(), "removed"});
    }
    for (const Json& record : patch.upserts) {
        const std::string entity = recordEntity(record);
        // One key stands for the whole record: while "full" is pending, mergeable() holds back
        // removals and partial records of this entity.
        if (isFullRecord(record)) {
            keys.push_back({entity, "full"});
            continue;
        }
        if (jsonMember(record, "name") != nullptr) {
            keys.push_back({entity, "name"});
        }
        if (jsonMember(record, "move") != nullptr) {
            keys.push_back({entity, "move"});
        }
        // Both lists yield the same key, so a component added here also shields against its
        // removal by a remote patch, and the reverse.
        for (const char* member : {"added", "removed"}) {
            const Json* list = jsonMember(record, member);
            if (list == nullptr || !list->is_array()) {
                continue;
            }
            for (const Json& component : *list) {
                if (component.is_string()) {
                    keys.push_back({entity, componentKey(component.get<std::string>())});
                }
            }
        }
        const Json* components = jsonMember(record, "components");
        if (components != nullptr && components->is_object()) {
            for (const auto& [component, fields] : components->items()) {
                if (!fields.is_object()) {
                    continue;
                }
                // A component without fields leaves no key here, so it is never pending through
                // its fields.
                for (const auto& [field, value] : fields.items()) {
                    (void)value;
                    keys.push_back({entity, fieldKey(component, field)});
                }
            }
        }
    }
    if (patch.environment && patch.environment->is_object()) {
        // The prefix keeps a setting called "name" apart from the scene's own name, which is filed
        // under the same entity.
        for (const auto& [setting, value] : patch.environment->items()) {
            (void)value;
            keys.push_back({kSceneEntity, "env:" + setting});
        }
    }
    if (patch.name) {
        keys.push_back({kSceneEntity, "name"});
    }
    return keys;
}

// The scene's document, shared, and the index into it.
struct IndexedScene {
    std::shared_ptr<const Json> document;
    SceneIndex index;
};

IndexedScene indexScene(const Scene& scene)
{
    auto document = std::make_shared<const Json>(SceneSerializer::toJson(scene));
    // Built from a document kept beside it, the index refers into it. A scene's own
    // document is always well formed.
    SceneIndex index = SceneIndex::fromDocument(*document).value();
    // Moving the shared pointer leaves the Json where it is, so what the index refers to stays
    // valid.
    return {std::move(document), std::move(index)};
}

} // namespace

SceneSync::SceneSync(Scene& scene, ApplyFunction applyFn) : scene_(scene), applyFn_(std::move(applyFn))
{
    // The scene as handed over counts as synced; the first take reports only what changed since.
    markSynced();
}

SceneSync::~SceneSync() = default;

std::optional<ScenePatch> SceneSync::takeLocalChanges()
{
    IndexedScene now = indexScene(scene_);
    ScenePatch patch = ScenePatch::between(synced_, now.index);
    if (patch.empty()) {
        return std::nullopt;
    }
    // The index is replaced first: the old one refers into the old document, which the next
    // assignment may free.
    synced_ = std::move(now.index);
    syncedDocument_ = std::move(now.document);
    for (const TouchedKey& touched : touchedKeys(patch)) {
        // Counts rather than flags, as one part can be under way twice: after two takes that
        // change the same field its count is 2, the first echo leaves 1 and the field stays
        // shielded, and the second removes the key.
        ++pendingKeys_[touched.entity][touched.key];
    }
    ++inFlight_;
    return patch;
}

void SceneSync::receive(const ScenePatch& patch, bool own)
{
    // The scene already holds the own change, or a newer one, so the echo settles the counts and
    // is not applied. Keys that are not found are skipped, as happens when an echo arrives after
    // forgetPending().
    if (own) {
        for (const TouchedKey& touched : touchedKeys(patch)) {
            const auto entity = pendingKeys_.find(touched.entity);
            if (entity == pendingKeys_.end()) {
                continue;
            }
            const auto key = entity->second.find(touched.key);
            if (key == entity->second.end()) {
                continue;
            }
            if (--key->second <= 0) {
                entity->second.erase(key);
                // An entity without keys must not linger: mergeable() takes its mere presence as a
                // reason to hold back full records, and replaceWith() merges unless the whole map
                // is empty.
                if (entity->second.empty()) {
                    pendingKeys_.erase(entity);
                }
            }
        }
        // An echo that arrives after forgetPending() must not take the count below zero.
        if (inFlight_ >= 1) {
            --inFlight_;
        }
        return;
    }
    apply(mergeable(patch));
    // So that the remote changes are not taken for local ones at the next take.
    syncToScene();
}

// The remote patch without every part that a local change still waiting for its
// echo touches.
ScenePatch SceneSync::mergeable(const ScenePatch& remote) const
{
    ScenePatch merged;
    for (const Uuid& removed : remote.removals) {
        // Only an entity created here and not yet echoed is kept from removal.
        if (!pending(removed.toString(), "full")) {
            merged.removals.push_back(removed);
        }
    }

    for (const Json& record : remote.upserts) {
        const std::string entity = recordEntity(record);
        if (isFullRecord(record)) {
            // A full record covers every part of the entity, so a single pending key of any kind
            // holds it back whole.
            if (!pendingKeys_.contains(entity)) {
                merged.upserts.push_back(record);
            }
            continue;
        }
        // While the entity's creation or removal here awaits its echo, partial changes to it are
        // dropped altogether.
        if (pending(entity, "full") || pending(entity, "removed")) {
            continue;
        }
        Json kept = Json::object();
        kept["uuid"] = entity;
        for (const char* member : {"name", "move"}) {
            if (const Json* value = jsonMember(record, member); value != nullptr && !pending(entity, member)) {
                kept[member] = *value;
            }
        }
        for (const char* member : {"added", "removed"}) {
            const Json* list = jsonMember(record, member);
            if (list == nullptr || !list->is_array()) {
                continue;
            }
            Json left = Json::array();
            for (const Json& component : *list) {
                if (component.is_string() && !pending(entity, componentKey(component.get<std::string>()))) {
                    left.push_back(component);
                }
            }
            if (!left.empty()) {
                kept[member] = std::move(left);
            }
        }
        const Json* components = jsonMember(record, "components");
        if (components != nullptr && components->is_object()) {
            Json leftComponents = Json::object();
            for (const auto& [component, fields] : components->items()) {
                // A pending addition or removal of the component holds back all its fields,
                // whatever their own keys say.
                if (!fields.is_object() || pending(entity, componentKey(component))) {
                    continue;
                }
                Json leftFields = Json::object();
                // Fields are judged one by one: if a remote patch sets "a" and "b" while "a" is
                // pending, only "b" is kept; with both pending the component is left out.
                for (const auto& [field, value] : fields.items()) {
                    if (!pending(entity, fieldKey(component, field))) {
                        leftFields[field] = value;
                    }
                }
                // An empty component object (a component without fields) passes.
                if (!leftFields.empty() || fields.empty()) {
                    leftComponents[component] = std::move(leftFields);
                }
            }
            if (!leftComponents.empty()) {
                kept["components"] = std::move(leftComponents);
            }
        }
        // The uuid is member number one, so a size of 1 means that no change survived and the
        // record is dropped.
        if (kept.size() > 1) {
            merged.upserts.push_back(std::move(kept));
        }
    }

    // Settings are merged singly, so a pending one does not hold back the others.
    if (remote.environment && remote.environment->is_object()) {
        Json left = Json::object();
        for (const auto& [setting, value] : remote.environment->items()) {
            if (!pending(kSceneEntity, "env:" + setting)) {
                left[setting] = value;
            }
        }
        if (!left.empty()) {
            merged.environment = std::move(left);
        }
    }
    if (remote.name && !pending(kSceneEntity, "name")) {
        merged.name = remote.name;
    }
    return merged;
}

// Returns false both for a document that cannot be indexed, which leaves scene and snapshot
// untouched, and when no difference is left to apply.
bool SceneSync::replaceWith(const nlohmann::json& document)
{
    auto target = SceneIndex::fromDocument(document);
    if (!target) {
        log::warn("Collab", "cannot take the host's scene: {}", target.error().message);
        return false;
    }
    // Compared with the scene as it stands, not with the snapshot, which lacks local edits not yet
    // taken.
    const SceneIndex current = SceneIndex::fromScene(scene_);
    ScenePatch patch = ScenePatch::between(current, *target);
    // Merging copies every record; with nothing pending it would keep them all.
    if (!pendingKeys_.empty()) {
        patch = mergeable(patch);
    }
    apply(patch);
    syncToScene();
    return !patch.empty();
}

void SceneSync::markSynced()
{
    // Unlike syncToScene() alone, this also drops the pending counts, so later remote patches
    // apply unfiltered.
    syncToScene();
    forgetPending();
}

void SceneSync::forgetPending()
{
    pendingKeys_.clear();
    inFlight_ = 0;
}

// Serializes and indexes the whole scene, so its cost grows with the scene, not with the change.
// Pending counts stay as they are.
void SceneSync::syncToScene()
{
    IndexedScene now = indexScene(scene_);
    synced_ = std::move(now.index);
    syncedDocument_ = std::move(now.document);
}

void SceneSync::apply(const ScenePatch& patch)
{
    if (patch.empty()) {
        return;
    }
    // The function stands in for applyTo() and must have changed the scene by the time it returns,
    // as the callers take their snapshot right after.
    if (applyFn_) {
        applyFn_(patch);
        return;
    }
    // A failure is only logged. The snapshot that follows records the scene as it then is, so the
    // parts that failed are not reported as local changes.
    if (const auto applied = patch.applyTo(scene_); !applied) {
        log::warn("Collab", "change partly applied: {}", applied.error().message);
    }
}

bool SceneSync::pending(const std::string& entity, const std::string& key) const
{
    const auto found = pendingKeys_.find(entity);
    // Keys are erased when their count reaches zero, so presence alone means pending.
    return found != pendingKeys_.end() && found->second.contains(key);
}

} // namespace orvane::collab
