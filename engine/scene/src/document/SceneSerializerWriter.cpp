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
#include "document/SceneFormat.h"

namespace orvane {

using Json = nlohmann::json;

Json SceneSerializer::toJson(const Scene& scene)
{
    Json document = Json::object();
    document["format"] = document::kSceneFormat;
    document["version"] = document::kSceneVersion;
    document["name"] = scene.name();
    document["environment"] = environmentToJson(scene.environment());

    // Pre-order, each subtree contiguous; an explicit stack, so depth is no limit.
    Json entities = Json::array();
    const std::vector<Entity>& roots = scene.roots();
    std::vector<Entity> pending(roots.rbegin(), roots.rend());
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        if (!scene.isValid(entity)) {
            continue;
        }
        entities.push_back(entityToJson(scene, entity));
        const std::vector<Entity>& children = scene.childrenOf(entity);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    document["entities"] = std::move(entities);
    return document;
}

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

std::string SceneSerializer::toString(const Scene& scene)
{
    const Json document = toJson(scene);
    if (auto text = writeJson(document)) {
        return std::move(*text);
    }
    log::warn("Scene", "the scene holds text that is not valid UTF-8; writing U+FFFD in its place");
    return writeJson(document, JsonLayout::Indented, InvalidUtf8::Replace).value_or(std::string());
}

Result<void> SceneSerializer::save(const Scene& scene, const std::filesystem::path& file)
{
    auto text = writeJson(toJson(scene));
    if (!text) {
        return makeError("cannot save '{}': {}", file.string(), text.error().message);
    }
    *text += '\n';
    return fs::writeTextFileAtomic(file, *text);
}

} // namespace orvane
