// ScenePatch::applyTo: changing a live scene by a patch.

#include <orvane/scene/ScenePatch.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "document/ComponentJson.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// Two handles that both count as null match even when they do not compare equal.
bool sameEntity(Entity a, Entity b)
{
    return a == b || (isNull(a) && isNull(b));
}

// A sibling index counts when it is a non-negative integer.
std::optional<std::size_t> readIndex(const Json* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    // Unsigned values go first because is_number_integer holds for them too, and reading one above
    // the signed 64-bit range as signed would make it negative. The signed branch serves
    // non-negative values stored as signed; -1 and 2.0 give no index.
    if (value->is_number_unsigned()) {
        return static_cast<std::size_t>(value->get<std::uint64_t>());
    }
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
        return static_cast<std::size_t>(value->get<std::int64_t>());
    }
    return std::nullopt;
}

// Applies one patch to one scene. The order of calls matters: detachPlacedEntities, then remove,
// then upsert for each record in patch order. Problems with single records are logged and the
// first is kept, while the remaining records are still applied.
class PatchApplier {
public:
    explicit PatchApplier(Scene& scene) : scene_(scene) {}

    // Every entity that the patch places (full records of existing entities, partial
    // records with a "move") leaves its sibling list for the end of the roots, so
    // that removing its old parent spares it and placing it in record order builds
    // the target order: each list then holds only siblings already in target order.
    void detachPlacedEntities(const std::vector<Json>& records)
    {
        // With siblings A, B, C and a patch that moves C to index 0, C first leaves the list,
        // which becomes A, B; placing it at 0 then gives C, A, B.
        for (const Json& record : records) {
            if (!record.is_object()) {
                continue;
            }
            const Json* full = jsonMember(record, "full");
            const Json* move = jsonMember(record, "move");
            // Follows the choice upsert makes later: a true "full" places the entity, a false or
            // absent one does so through "move". A "full" of another type places nothing, as
            // upsert rejects that record.
            const bool placed = (full != nullptr && full->is_boolean() && full->get<bool>()) ||
                                ((full == nullptr || (full->is_boolean() && !full->get<bool>())) && move != nullptr &&
                                 move->is_object());
            if (!placed) {
                continue;
            }
            const Entity entity = existingEntity(record);
            // New entities have nothing to detach. For an entity named by several records the
            // first origin stands, because by the second record it already sits among the roots.
            if (isNull(entity) || origins_.contains(entity)) {
                continue;
            }
            // Must be read before setParent changes the parent and the sibling list.
            origins_.emplace(entity, originOf(entity));
            scene_.setParent(entity, nullEntity, Scene::kEnd);
        }
    }

    // Runs after the detaching, so a kept entity whose old parent is removed here is no longer
    // among that parent's descendants.
    void remove(const std::vector<Uuid>& removals)
    {
        for (const Uuid id : removals) {
            scene_.destroyEntity(scene_.findByUuid(id));
        }
    }

    void upsert(const Json& record)
    {
        if (!record.is_object()) {
            reportFailure("entity record is not an object");
            return;
        }
        const Json* uuidValue = jsonMember(record, "uuid");
        if (uuidValue != nullptr && !uuidValue->is_string()) {
            reportFailure("entity record uuid is not a string");
            return;
        }
        const auto uuid = Uuid::parse(uuidValue != nullptr ? uuidValue->get_ref<const std::string&>() : "");
        if (!uuid) {
            reportFailure(uuid.error().message);
            return;
        }
        const Json* full = jsonMember(record, "full");
        if (full != nullptr && !full->is_boolean()) {
            reportFailure(fmt::format("entity record {} has a 'full' that is not a boolean", uuid->toString()));
            return;
        }
        // An absent "full" means a partial record, which changes an existing entity but creates
        // none.
        if (full != nullptr && full->get<bool>()) {
            applyFull(record, *uuid);
        } else {
            applyPartial(record, *uuid);
        }
    }

    // The first failure reported, or nothing when no record failed.
    std::optional<std::string> failure() const { return failure_; }

private:
    // Where an entity stood when the patch detached it; placeEntity returns it there when the
    // requested move is refused.
    struct Origin {
        Entity parent;
        std::size_t index;
    };

    // Gives null for a bad uuid without reporting it, since upsert meets the same record later and
    // reports it there.
    Entity existingEntity(const Json& record) const
    {
        const Json* uuid = jsonMember(record, "uuid");
        if (uuid == nullptr || !uuid->is_string()) {
            return nullEntity;
        }
        const auto id = Uuid::parse(uuid->get_ref<const std::string&>());
        return id ? scene_.findByUuid(*id) : Entity(nullEntity);
    }

    Origin originOf(Entity entity) const
    {
        const Entity parent = scene_.parentOf(entity);
        // Roots have no parent entity to ask for children, so their siblings come from the scene's
        // own root list.
        const std::vector<Entity>& siblings = isNull(parent) ? scene_.roots() : scene_.childrenOf(parent);
        const auto found = std::find(siblings.begin(), siblings.end(), entity);
        return {parent, static_cast<std::size_t>(found - siblings.begin())};
    }

    void reportFailure(std::string message)
    {
        log::warn("Scene", "patch: {}", message);
        if (!failure_) {
            failure_ = std::move(message);
        }
    }

    // No parent text means the root level. A parent that cannot be found also leads there, with a
    // debug message and not a failure, so the record's other changes still apply.
    Entity resolveParent(const Json* value, Uuid id) const
    {
        if (value == nullptr || !value->is_string()) {
            return nullEntity;
        }
        if (const auto parentId = Uuid::parse(value->get_ref<const std::string&>())) {
            const Entity parent = scene_.findByUuid(*parentId);
            if (!isNull(parent)) {
                return parent;
            }
        }
        log::debug("Scene", "patch: parent of {} is gone; attaching to the root", id.toString());
        return nullEntity;
    }

    // Moves an entity under a parent at an index, or to the end without one. Nothing is done when
    // it already stands there: under the right parent with no index asked for, or at exactly that
    // index.
    void placeEntity(Entity entity, Entity parent, std::optional<std::size_t> index, Uuid id)
    {
        if (sameEntity(scene_.parentOf(entity), parent)) {
            if (!index) {
                return;
            }
            const std::vector<Entity>& siblings = isNull(parent) ? scene_.roots() : scene_.childrenOf(parent);
            if (*index < siblings.size() && siblings[*index] == entity) {
                return;
            }
        }
        if (scene_.setParent(entity, parent, index.value_or(Scene::kEnd))) {
            return;
        }
        reportFailure(fmt::format("cannot move {} under its own descendant", id.toString()));
        // Back where it stood before the patch took it out, when that place still exists.
        const auto origin = origins_.find(entity);
        // An entity created by this patch has no origin and stays where createEntity put it. An
        // origin at the root level needs no check; a former parent may have been removed by this
        // same patch.
        if (origin != origins_.end() && (isNull(origin->second.parent) || scene_.isValid(origin->second.parent))) {
            scene_.setParent(entity, origin->second.parent, origin->second.index);
        }
    }

    void applyPartial(const Json& record, Uuid id)
    {
        const Entity entity = scene_.findByUuid(id);
        // The entity may have been deleted since the patch was made; that is not reported as a
        // failure.
        if (isNull(entity)) {
            return;
        }
        if (const Json* name = jsonMember(record, "name"); name != nullptr && name->is_string()) {
            // Skips the rename when the name would stay the same.
            if (name->get_ref<const std::string&>() != scene_.nameOf(entity)) {
                scene_.rename(entity, name->get<std::string>());
            }
        }
        if (const Json* move = jsonMember(record, "move"); move != nullptr && move->is_object()) {
            const Entity parent = resolveParent(jsonMember(*move, "parent"), id);
            placeEntity(entity, parent, readIndex(jsonMember(*move, "index")), id);
        }
        const Json* components = jsonMember(record, "components");
        if (components != nullptr && components->is_object()) {
            applyChangedComponents(entity, *components, jsonMember(record, "added"));
        }
        // Removal comes after the changes, so a key in both lists ends up removed if its component
        // is removable. Unknown keys and components the entity lacks are skipped.
        if (const Json* removed = jsonMember(record, "removed"); removed != nullptr && removed->is_array()) {
            for (const Json& key : *removed) {
                const ComponentDesc* desc =
                    key.is_string() ? ComponentRegistry::builtin().find(key.get_ref<const std::string&>()) : nullptr;
                if (desc != nullptr && desc->removable && desc->has(scene_.registry(), entity)) {
                    desc->remove(scene_.registry(), entity);
                }
            }
        }
    }

    // A component that the entity lacks is added only when "added" names it, so a
    // late field change never brings back a component removed meanwhile.
    void applyChangedComponents(Entity entity, const Json& components, const Json* added)
    {
        std::unordered_set<std::string> addedKeys;
        if (added != nullptr && added->is_array()) {
            for (const Json& key : *added) {
                if (key.is_string()) {
                    addedKeys.insert(key.get<std::string>());
                }
            }
        }
        for (const auto& [key, fields] : components.items()) {
            const ComponentDesc* desc = ComponentRegistry::builtin().find(key);
            // Component keys that the registry does not know are skipped without a failure.
            if (desc == nullptr) {
                continue;
            }
            if (!addedKeys.contains(key) && !desc->has(scene_.registry(), entity)) {
                continue;
            }
            document::applyComponent(scene_, entity, *desc, fields);
        }
    }

    // Brings an entity to the state of a complete record, creating it under the recorded uuid when
    // the scene has none. A missing name becomes "Entity" and missing components count as an empty
    // object, so the same calls serve sparse records.
    void applyFull(const Json& record, Uuid id)
    {
        const Entity parent = resolveParent(jsonMember(record, "parent"), id);
        const Json* nameValue = jsonMember(record, "name");
        const std::string name =
            nameValue != nullptr && nameValue->is_string() ? nameValue->get<std::string>() : std::string("Entity");
        Entity entity = scene_.findByUuid(id);
        if (isNull(entity)) {
            entity = scene_.createEntity(name, id, parent);
            if (isNull(entity)) {
                reportFailure(fmt::format("cannot create entity {}: the scene is full", id.toString()));
                return;
            }
        } else if (name != scene_.nameOf(entity)) {
            scene_.rename(entity, name);
        }
        // Also needed after creation, since createEntity takes a parent but no index.
        placeEntity(entity, parent, readIndex(jsonMember(record, "index")), id);
        static const Json kNoComponents = Json::object();
        const Json* components = jsonMember(record, "components");
        SceneSerializer::applyComponents(scene_, entity, components != nullptr ? *components : kNoComponents, true);
    }

    Scene& scene_;
    std::optional<std::string> failure_;
    std::unordered_map<Entity, Origin> origins_;
};

} // namespace

// Changes the scene in place and does not roll back: when a record fails, the others, the
// environment and the name are applied all the same, and the first failure is returned. World
// transforms are updated once at the end, after the changes to hierarchy and components.
Result<void> ScenePatch::applyTo(Scene& scene) const
{
    PatchApplier applier(scene);
    applier.detachPlacedEntities(upserts);
    applier.remove(removals);
    for (const Json& record : upserts) {
        // Keeps the patch order: a parent created by one record must exist before a record that
        // names it, or the child lands at the root level.
        applier.upsert(record);
    }
    if (environment) {
        SceneSerializer::applyEnvironment(scene.environment(), *environment);
    }
    if (name) {
        scene.setName(*name);
    }
    scene.updateWorldTransforms();
    if (const auto failure = applier.failure()) {
        return std::unexpected(Error{*failure});
    }
    return {};
}

} // namespace orvane
