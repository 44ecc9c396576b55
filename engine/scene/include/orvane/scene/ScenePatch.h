#pragma once

// The difference between two states of one scene, keyed by entity identifiers: a
// record per new or changed entity ("upserts", applied in order), the entities that
// are gone ("removals"), the environment settings that changed and the new scene
// name. The editor's undo and live collaboration move changes with it, so its JSON
// form is a wire format and patches from peers are outside input.
//
// Records come in two forms. A partial record, for an entity in both states, holds
// "uuid" and only what changed: "name"; "move" {"parent": identifier or null,
// "index": place among the new siblings}; "components" (whole objects of added
// components, the changed fields of kept ones); "added" and "removed" component keys.
// A full record, for a new entity, is the entity's document record plus "full": true
// and "index".
//
// Guarantees: between(A, A) is empty; applying between(A, B) to a scene whose
// document indexes as A gives a scene whose document equals B's byte for byte
// (field values within their ranges and finite); fromJson(toJson(p)) equals p.
// applyTo never throws and applies everything it can: a failed result names the
// first failure, after every other record, the environment and the name were
// applied all the same. Not thread-safe with respect to the scene it changes.
//
// This header includes the JSON library, as the records are JSON values.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/Error.h>
#include <orvane/core/Uuid.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

class SceneIndex;

struct ORVANE_SCENE_API ScenePatch {
    std::vector<nlohmann::json> upserts;
    std::vector<Uuid> removals;
    std::optional<nlohmann::json> environment; // the changed keys with their new values
    std::optional<std::string> name;

    // The patch that turns `before` into `after`. Linear in the number of entities
    // apart from one longest-increasing-subsequence search per parent, so that
    // siblings that keep their relative order cost nothing.
    static ScenePatch between(const SceneIndex& before, const SceneIndex& after);

    // Removes, creates, moves, renames and re-components entities, then sets the
    // environment keys and the name, and recomputes world transforms. Entities that
    // the patch moves are taken out of their places before anything is removed, so
    // an entity moved out of a removed parent survives, and moved siblings land in
    // the target order. Failures are logged ("patch: ..." at warn level, category
    // "Scene"); the first one is returned.
    Result<void> applyTo(Scene& scene) const;

    bool empty() const;

    // {"upserts": [...], "removals": [...]} plus "environment" and "name" when held.
    nlohmann::json toJson() const&;
    // The same, taking the records instead of copying them: for large patches that
    // are not needed afterwards.
    nlohmann::json toJson() &&;
    // Checks the shape (records are objects with a text "uuid", removals parse as
    // identifiers) and copies the records whole; the first problem is the error.
    static Result<ScenePatch> fromJson(const nlohmann::json& value);
    // The same, taking the records instead of copying them.
    static Result<ScenePatch> fromJson(nlohmann::json&& value);

    // Every removal, then the identifier of every record that is an object whose
    // "uuid" parses, in order; repeats stay.
    std::vector<Uuid> touched() const;

    bool operator==(const ScenePatch&) const = default;
};

} // namespace orvane
