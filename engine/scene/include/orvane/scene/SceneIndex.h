#pragma once

// A flat, keyed view of one scene document that makes two states of a scene cheap
// to compare (ScenePatch::between). Per entity it holds the entity's record as the
// document holds it, its parent and its place among its siblings; besides that the
// scene's name and environment block.
//
// Identifiers are kept as the texts the document carries and never parsed: two
// spellings of one identifier are two keys. The hash maps carry no order; all order
// lives in `order` (document order: parents before children) and in the lists of
// `children` (the empty text stands for the roots).
//
// Building an index never throws. Documents come from files and peers, so
// fromDocument refuses one that is not an object or whose "name" is not text (the
// JSON library's type error as the message) instead of indexing it as empty, which
// would compare as "every entity removed"; any other odd shape (no "entities",
// records without a text "uuid", a non-object "environment") gives an index with
// what could be read. An index is a plain value without shared state.
//
// This header includes the JSON library, as its members are JSON values; it is meant
// for the few places that compare scene states (undo, live collaboration).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/Error.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct ORVANE_SCENE_API SceneIndex {
    // The first record of each identifier, copied whole from "entities".
    std::unordered_map<std::string, nlohmann::json> records;
    // Each identifier's "parent" text; empty for a root and for a parent that is
    // absent or not text. A later record with the same identifier overwrites it.
    std::unordered_map<std::string, std::string> parents;
    // Per parent text, its children in document order.
    std::unordered_map<std::string, std::vector<std::string>> children;
    // Every indexed identifier in document order.
    std::vector<std::string> order;
    // The document's "environment" when it is an object, else an empty object.
    nlohmann::json environment = nlohmann::json::object();
    // The document's "name" when it is text, else empty.
    std::string name;

    // Skips records that are not objects or lack a text "uuid"; fails for a document
    // that is not an object or whose "name" is present and not text.
    static Result<SceneIndex> fromDocument(const nlohmann::json& document);
    // The index of SceneSerializer::toJson(scene), whose documents are always well
    // formed.
    static SceneIndex fromScene(const Scene& scene);

    // The identifier's zero-based place in its parent's child list (or the roots);
    // 0 for an identifier the index does not hold. Linear in the number of siblings.
    std::uint64_t positionOf(const std::string& uuid) const;
};

} // namespace orvane
