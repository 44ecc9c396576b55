// Writing scene documents and scene files.

#include <orvane/scene/SceneSerializer.h>

#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

#include "document/ComponentJson.h"
#include "document/JsonTextWriter.h"
#include "document/SceneFormat.h"

namespace orvane {

using Json = nlohmann::json;

namespace {

// Calls `visit` for every entity in document order: pre-order, each subtree
// contiguous. An explicit stack, so depth is no limit.
template <typename Visit>
void forEachInDocumentOrder(const Scene& scene, Visit&& visit)
{
    // Pushed in reverse so that the first root is on top of the stack. With roots A, B and
    // children C, D under A, the stack goes [B, A], then [B, D, C] after A is visited, giving A,
    // C, D, B.
    const std::vector<Entity>& roots = scene.roots();
    std::vector<Entity> pending(roots.rbegin(), roots.rend());
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        // Skipping a stale handle skips its subtree too, as its children are not pushed.
        if (!scene.isValid(entity)) {
            continue;
        }
        visit(entity);
        const std::vector<Entity>& children = scene.childrenOf(entity);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// The text of toJson(scene) as writeJson prints it, written without building the
// document. False when the scene holds text that is not valid UTF-8: writeJson
// refuses or repairs such text, so callers take its path then.
bool writeDocumentText(const Scene& scene, std::string& out)
{
    // The keys must stay in alphabetical order, which is how nlohmann::json's default object sorts
    // them, and the members must match toJson. A member added to one and not the other would make
    // the two texts differ.
    document::JsonTextWriter writer(out);
    writer.beginObject();
    // Keys in document order: "entities", "environment", "format", "name", "version".
    writer.key("entities");
    writer.beginArray();
    const Registry& registry = scene.registry();
    forEachInDocumentOrder(scene, [&](Entity entity) {
        // The record's keys are sorted in the same way and must match entityToJson: components,
        // name, parent, uuid.
        writer.beginObject();
        writer.key("components");
        document::writeComponents(writer, registry, entity);
        writer.key("name");
        writer.string(scene.nameOf(entity));
        const Entity parent = scene.parentOf(entity);
        // A root gets no "parent" member, and the reader takes its absence to mean no parent.
        if (!isNull(parent)) {
            writer.key("parent");
            writer.string(scene.uuidOf(parent).toString());
        }
        writer.key("uuid");
        writer.string(scene.uuidOf(entity).toString());
        writer.endObject();
    });
    writer.endArray();
    writer.key("environment");
    writer.beginObject();
    // This block is small enough to build as a value and replay. items() yields the keys already
    // sorted.
    const Json environment = SceneSerializer::environmentToJson(scene.environment());
    for (const auto& [key, value] : environment.items()) {
        writer.key(key);
        writer.value(value);
    }
    writer.endObject();
    writer.key("format");
    writer.string(document::kSceneFormat);
    writer.key("name");
    writer.string(scene.name());
    writer.key("version");
    writer.integer(document::kSceneVersion);
    writer.endObject();
    // When this is false, `out` still holds what was written, and the callers discard it.
    return writer.exact();
}

} // namespace

// The order of assignment here does not show in the output, because the object sorts its keys.
Json SceneSerializer::toJson(const Scene& scene)
{
    Json document = Json::object();
    document["format"] = document::kSceneFormat;
    document["version"] = document::kSceneVersion;
    document["name"] = scene.name();
    document["environment"] = environmentToJson(scene.environment());

    Json entities = Json::array();
    // Pre-order puts each parent ahead of its children, which readSceneEntity needs in order to
    // find the parent by uuid.
    forEachInDocumentOrder(scene, [&](Entity entity) { entities.push_back(entityToJson(scene, entity)); });
    document["entities"] = std::move(entities);
    return document;
}

// "components" is written even when the entity has none, while "parent" is left out for a root.
Json SceneSerializer::entityToJson(const Scene& scene, Entity entity)
{
    Json record = Json::object();
    record["uuid"] = scene.uuidOf(entity).toString();
    record["name"] = scene.nameOf(entity);
    const Entity parent = scene.parentOf(entity);
    if (!isNull(parent)) {
        record["parent"] = scene.uuidOf(parent).toString();
    }
    Json components = Json::object();
    for (const ComponentDesc& desc : ComponentRegistry::builtin().components()) {
        if (desc.has(scene.registry(), entity)) {
            components[desc.key] = document::componentToJson(desc, scene.registry(), entity);
        }
    }
    record["components"] = std::move(components);
    return record;
}

// There is no error to return here, so bad UTF-8 is replaced with a warning, and the result is
// empty if writing fails even so. Saving refuses such text instead.
std::string SceneSerializer::toString(const Scene& scene)
{
    std::string text;
    if (writeDocumentText(scene, text)) {
        return text;
    }
    log::warn("Scene", "the scene holds text that is not valid UTF-8; writing U+FFFD in its place");
    return writeJson(toJson(scene), JsonLayout::Indented, InvalidUtf8::Replace).value_or(std::string());
}

namespace {

// The text a save writes; text that is not valid UTF-8 is refused.
Result<std::string> sceneFileText(const Scene& scene, const std::filesystem::path& file)
{
    std::string text;
    if (!writeDocumentText(scene, text)) {
        // Takes the slower path through the whole document mainly for its error, as writeJson says
        // what is wrong with the text. Should it succeed, its text is saved.
        auto checked = writeJson(SceneSerializer::toJson(scene));
        if (!checked) {
            return makeError("cannot save '{}': {}", file.string(), checked.error().message);
        }
        text = std::move(*checked);
    }
    // The closing newline belongs to files; toString returns its text without one.
    text += '\n';
    return text;
}

} // namespace

// The text is complete before the file is touched, so a scene that cannot be written leaves an
// existing file as it was.
Result<void> SceneSerializer::save(const Scene& scene, const std::filesystem::path& file)
{
    const Result<std::string> text = sceneFileText(scene, file);
    return text ? fs::writeTextFileAtomic(file, *text) : Result<void>(std::unexpected(text.error()));
}

Result<void> SceneSerializer::save(const Scene& scene, const std::filesystem::path& projectRoot,
                                   const std::filesystem::path& file)
{
    // As in the other save, a refused scene returns its error before writeProjectFile is called.
    const Result<std::string> text = sceneFileText(scene, file);
    return text ? fs::writeProjectFile(projectRoot, file, *text, fs::LinkAtFile::Replace)
                : Result<void>(std::unexpected(text.error()));
}

} // namespace orvane
