#pragma once

// Prefabs: an entity subtree saved as a document of its own (".oprefab" files) and
// placed again, any number of times, into any scene under a chosen parent.
//
// The document is {"entities": [...], "format": "orvane.prefab", "version": 1}; its
// records are the scene document's entity records, the subtree's root first and
// without "parent", every other record after its parent's and naming it by "uuid"
// text, siblings in their scene order. Instantiating creates one entity per record
// with a fresh identifier; the file's identifiers only connect the records.
//
// Reading never throws: files that are not prefabs, malformed records and broken
// parent links are error results, and a failed instantiation leaves the scene as it
// was. Unknown components inside records are warned about and skipped. No locking:
// a scene must not change on another thread during these calls.

#include <filesystem>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

// The prefab document of root's subtree, depth first; no records for an entity that
// is not alive.
ORVANE_SCENE_API nlohmann::json prefabToJson(const Scene& scene, Entity root);

// Writes the document's indented text and a line feed atomically, creating missing
// folders: on failure an existing file stays as it was. Fails with "no entity to
// save as a prefab" for an entity that is not alive, and refuses names that are not
// valid UTF-8.
ORVANE_SCENE_API Result<void> savePrefab(const Scene& scene, Entity root, const std::filesystem::path& file);
// The same for a prefab of the project at `projectRoot`: its folders are opened as
// fs::writeProjectFile opens them, so the save never lands outside the project, also
// not when one of them is swapped for a link meanwhile. A link at the file itself is
// replaced.
ORVANE_SCENE_API Result<void> savePrefab(const Scene& scene, Entity root, const std::filesystem::path& projectRoot,
                                         const std::filesystem::path& file);

// Reads and checks a prefab file: read errors come back unchanged; text that is not
// strict JSON, not an object, without the "format" text "orvane.prefab" or without
// a non-empty "entities" array fails with "<file name> is not a Orvane prefab".
ORVANE_SCENE_API Result<nlohmann::json> loadPrefab(const std::filesystem::path& file);

// The checks of loadPrefab on text already read; fileName names it in the message.
ORVANE_SCENE_API Result<nlohmann::json> prefabFromString(std::string_view text, std::string_view fileName);

// True for a path whose extension is ".oprefab" in any letter case.
ORVANE_SCENE_API bool isPrefabFile(const std::filesystem::path& file);

// Creates the document's entities under parent (null: the scene's top level) and
// returns the one made for the root; null, without error, for an empty "entities"
// array. Fails, creating nothing, with "malformed prefab entity" (a record that is
// not an object or has a "name" that is not text), "prefab entity refers to a parent
// defined after it", "a prefab has exactly one root", "the prefab document has no
// entities" (no "entities" array) or "the scene cannot hold the prefab's entities".
ORVANE_SCENE_API Result<Entity> instantiatePrefab(Scene& scene, const nlohmann::json& document, Entity parent);

} // namespace orvane
