#pragma once

// Turns a Scene into its scene document (the JSON value whose text is a ".oscene"
// file) and back. The document carries the scene's name, its environment settings
// and, per entity in hierarchy pre-order, its identifier, name, parent and every
// field that the component registry describes for every described component it
// has. World matrices and undescribed run-time state are not carried.
//
// Writing is a pure function of the scene: equal scenes give byte-identical text
// (keys sorted at every level, floats in their shortest round-trip form, 2-space
// indent). Reading never throws: structural problems are error results, and the
// reading stops at the first; problems inside "components" and "environment" are
// warnings (category "Scene") and the rest is read. A field value of the right JSON
// type but outside the field's range or options is replaced by the field's default
// with a warning.
//
// The serializer keeps no state. A scene must not change on another thread while it
// is written or read.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct EnvironmentSettings;

class ORVANE_SCENE_API SceneSerializer {
public:
    SceneSerializer() = delete;

    // ----- Writing

    static nlohmann::json toJson(const Scene& scene);
    // The document's indented text without a final line feed. Text that is not
    // valid UTF-8 is written with U+FFFD in place of the bad bytes (with a warning).
    static std::string toString(const Scene& scene);
    // One entity record: "uuid", "name", "parent" (only for a child) and
    // "components". An entity that is not alive gives the null identifier, an empty
    // name and no components.
    static nlohmann::json entityToJson(const Scene& scene, Entity entity);
    // All 21 settings; non-finite numbers are written as null.
    static nlohmann::json environmentToJson(const EnvironmentSettings& settings);
    // Writes toString and one line feed atomically: on any failure an existing file
    // stays as it was. Text that is not valid UTF-8 is refused, not replaced.
    static Result<void> save(const Scene& scene, const std::filesystem::path& file);
    // The same for a scene of the project at `projectRoot`: its folders are opened as
    // fs::writeProjectFile opens them, so the save never lands outside the project,
    // also not when one of them is swapped for a link meanwhile. A link at the file
    // itself is replaced.
    static Result<void> save(const Scene& scene, const std::filesystem::path& projectRoot,
                             const std::filesystem::path& file);

    // ----- Reading

    // A new scene named "Untitled" filled by loadInto.
    static Result<std::unique_ptr<Scene>> fromJson(const nlohmann::json& document);
    // Strict JSON (parseJson); text that does not parse fails with "scene file is
    // not valid JSON".
    static Result<std::unique_ptr<Scene>> fromString(std::string_view text);
    // Read errors come back unchanged; any other failure as "<path>: <message>".
    static Result<std::unique_ptr<Scene>> load(const std::filesystem::path& file);
    // Replaces the scene's content and keeps the object, so references to it stay
    // valid. On failure the scene is left cleared (no entities, default environment),
    // keeping its old name when the format or version failed and taking the
    // document's name (or "Untitled") for any later failure.
    static Result<void> loadInto(Scene& scene, const nlohmann::json& document);
    // fromJson of toJson: same identifiers, names, hierarchy, fields, environment.
    static Result<std::unique_ptr<Scene>> clone(const Scene& scene);

    // ----- Rules shared with prefabs and scene patches

    // Adds every component listed in a components object (keys in sorted order) and
    // sets the fields given; with removeMissing, then removes every removable
    // component that the object does not list. Unknown components and wrong-typed
    // values are warned about and skipped; unknown field keys are skipped silently.
    static void applyComponents(Scene& scene, Entity entity, const nlohmann::json& components, bool removeMissing);
    // Sets each of the 21 settings whose key holds a value of the right type; keeps
    // every other setting, and those whose numbers lie beyond float's range. Nothing
    // changes for a value that is not an object.
    static void applyEnvironment(EnvironmentSettings& settings, const nlohmann::json& environment);
};

} // namespace orvane
