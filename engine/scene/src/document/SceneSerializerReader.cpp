// Reading scene documents and scene files.

#include <orvane/scene/SceneSerializer.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/core/Uuid.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

#include "document/ComponentJson.h"
#include "document/SceneFormat.h"
#include "document/SceneTextReader.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// The version as the JSON library converts it to an integer: a fraction is dropped
// and true counts as 1; other types and numbers outside 64 bits are refused.
constexpr JsonWholeRule kVersionRule{.fractions = true, .booleans = true};

// One-line text of a value for error messages. Bad UTF-8 is replaced, and "?" stands in if writing
// still fails, so building a message cannot itself fail the read.
std::string compactText(const Json& value)
{
    return writeJson(value, JsonLayout::Compact, InvalidUtf8::Replace).value_or("?");
}

// The version must equal kSceneVersion after conversion: 2.7 is compared as 2, and a missing
// version as 0. A value that cannot be converted, such as a string, is reported by its JSON text
// because there is no number to show.
Result<void> checkFormat(const Json& document)
{
    const Json* format = jsonMember(document, "format");
    if (format == nullptr || !format->is_string() || format->get_ref<const std::string&>() != document::kSceneFormat) {
        return makeError("not a Orvane scene file");
    }
    const Json* versionValue = jsonMember(document, "version");
    std::int64_t version = 0;
    if (versionValue != nullptr) {
        const std::optional<std::int64_t> converted = jsonWholeNumber(*versionValue, kVersionRule);
        if (!converted) {
            return makeError("unsupported scene format version {} (supported: 1..{})", compactText(*versionValue),
                             document::kSceneVersion);
        }
        version = *converted;
    }
    if (version != document::kSceneVersion) {
        return makeError("unsupported scene format version {} (supported: 1..{})", version, document::kSceneVersion);
    }
    return {};
}

// A record's "name" for messages: the text when it is one, else empty.
std::string recordName(const Json& record)
{
    const Json* name = jsonMember(record, "name");
    return name != nullptr && name->is_string() ? name->get<std::string>() : std::string();
}

// Fills the scene from a document already in memory: header first, because it clears the scene,
// then the records in array order.
Result<void> readDocument(Scene& scene, const Json& document)
{
    if (auto header = document::readSceneHeader(scene, document); !header) {
        return header;
    }
    // The dereference relies on readSceneHeader having failed already unless "entities" is an
    // array.
    for (const Json& record : *jsonMember(document, "entities")) {
        if (auto read = document::readSceneEntity(scene, record); !read) {
            return read;
        }
    }
    // Done once after the last record, when the whole hierarchy stands, instead of once per
    // entity.
    scene.updateWorldTransforms();
    return {};
}

} // namespace

namespace document {

// Adds one entity from its record, for both readDocument and the text reader. The record's own
// checks come before createEntity, so a record they refuse adds nothing to the scene.
Result<void> readSceneEntity(Scene& scene, const Json& record)
{
    if (!record.is_object()) {
        return makeError("entity entry is not an object");
    }
    const Json* uuidValue = jsonMember(record, "uuid");
    if (uuidValue != nullptr && !uuidValue->is_string()) {
        return makeError("entity '{}': uuid must be a string", recordName(record));
    }
    const auto uuid = Uuid::parse(uuidValue != nullptr ? uuidValue->get_ref<const std::string&>() : std::string());
    if (!uuid) {
        return makeError("entity '{}': {}", recordName(record), uuid.error().message);
    }

    Entity parent = nullEntity;
    // A parent that is not a string, such as null, counts as no parent. A string must name an
    // entity that already exists, so parents have to come before their children in the document.
    if (const Json* parentValue = jsonMember(record, "parent"); parentValue != nullptr && parentValue->is_string()) {
        const auto parentId = Uuid::parse(parentValue->get_ref<const std::string&>());
        if (!parentId) {
            return std::unexpected(parentId.error());
        }
        parent = scene.findByUuid(*parentId);
        if (isNull(parent)) {
            return makeError("entity {} references unknown parent {}", uuid->toString(), parentId->toString());
        }
    }
    // Uuids must be unique because parents are looked up by them. A new record that names itself
    // as parent has already failed above as an unknown parent, since its entity does not exist
    // yet.
    if (!isNull(scene.findByUuid(*uuid))) {
        return makeError("duplicate entity uuid {}", uuid->toString());
    }

    std::string name = "Entity";
    if (const Json* nameValue = jsonMember(record, "name")) {
        if (!nameValue->is_string()) {
            return makeError("entity {}: name must be a string", uuid->toString());
        }
        name = nameValue->get<std::string>();
    }
    const Entity entity = scene.createEntity(name, *uuid, parent);
    if (isNull(entity)) {
        return makeError("entity {}: the scene cannot hold more entities", uuid->toString());
    }
    if (const Json* components = jsonMember(record, "components")) {
        // With `false`, components the record does not list stay as createEntity left them.
        SceneSerializer::applyComponents(scene, entity, *components, false);
    }
    return {};
}

// The format is checked before clear(), so a foreign document is refused here with the scene still
// untouched. Later failures leave a cleared, partly filled scene for the caller to deal with.
Result<void> readSceneHeader(Scene& scene, const Json& document)
{
    if (auto format = checkFormat(document); !format) {
        return format;
    }
    scene.clear();
    scene.setName("Untitled");
    if (const Json* name = jsonMember(document, "name")) {
        if (!name->is_string()) {
            return makeError("scene name must be a string");
        }
        scene.setName(name->get<std::string>());
    }
    if (const Json* environment = jsonMember(document, "environment")) {
        // Runs after clear(), so settings that the block omits or gives in an unreadable form keep
        // the values the cleared scene has.
        SceneSerializer::applyEnvironment(scene.environment(), *environment);
    }
    // Looks at the type alone and leaves the records to the caller, which lets the text reader
    // pass an empty array in their place.
    const Json* entities = jsonMember(document, "entities");
    if (entities == nullptr || !entities->is_array()) {
        return makeError("scene has no 'entities' array");
    }
    return {};
}

} // namespace document

// Replaces the scene's contents. On failure, even one of format, the scene ends up cleared and its
// earlier contents are not restored.
Result<void> SceneSerializer::loadInto(Scene& scene, const Json& document)
{
    auto result = readDocument(scene, document);
    if (!result) {
        scene.clear();
    }
    return result;
}

// Unknown component keys are logged and skipped, so they do not fail the load. With
// `removeMissing`, removable components the entity has but `components` does not name are then
// taken off: an entity with A and B given {"A": ...} loses B if B is removable. A value that is
// not an object applies nothing and names nothing, so every removable component goes.
void SceneSerializer::applyComponents(Scene& scene, Entity entity, const Json& components, bool removeMissing)
{
    const ComponentRegistry& registry = ComponentRegistry::builtin();
    if (components.is_object()) {
        for (const auto& [key, fields] : components.items()) {
            const ComponentDesc* desc = registry.find(key);
            if (desc == nullptr) {
                log::warn("Scene", "skipping unknown component '{}' on entity {}", key,
                          scene.uuidOf(entity).toString());
                continue;
            }
            document::applyComponent(scene, entity, *desc, fields);
        }
    }
    if (!removeMissing) {
        return;
    }
    for (const ComponentDesc& desc : registry.components()) {
        if (desc.removable && desc.has(scene.registry(), entity) &&
            (!components.is_object() || !components.contains(desc.key))) {
            desc.remove(scene.registry(), entity);
        }
    }
}

// Reads into a new scene, so a failure just drops it and no half-read scene reaches the caller.
Result<std::unique_ptr<Scene>> SceneSerializer::fromJson(const Json& document)
{
    auto scene = std::make_unique<Scene>("Untitled");
    if (auto read = loadInto(*scene, document); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return scene;
}

// Text is read without building the whole document (SceneTextReader.h).
Result<std::unique_ptr<Scene>> SceneSerializer::fromString(std::string_view text)
{
    auto scene = std::make_unique<Scene>("Untitled");
    if (auto read = document::readSceneText(*scene, text); !read) {
        return std::unexpected(std::move(read.error().error));
    }
    return scene;
}

Result<std::unique_ptr<Scene>> SceneSerializer::load(const std::filesystem::path& file)
{
    auto scene = std::make_unique<Scene>("Untitled");
    if (auto read = document::readSceneFile(*scene, file); !read) {
        // A reading error is passed on as it is. The other errors speak of the contents alone, so
        // the path is put in front of them.
        if (read.error().kind == document::SceneTextError::Kind::Unreadable) {
            return std::unexpected(std::move(read.error().error));
        }
        return makeError("{}: {}", file.string(), read.error().error.message);
    }
    return scene;
}

// Goes through the JSON form, so the copy holds what toJson writes, and its entities carry the
// same uuids as the source's. The Result is there because reading the document back can fail.
Result<std::unique_ptr<Scene>> SceneSerializer::clone(const Scene& scene)
{
    return fromJson(toJson(scene));
}

} // namespace orvane
