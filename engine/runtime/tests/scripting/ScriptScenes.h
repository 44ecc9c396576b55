#pragma once

// Scenes for the scripting tests, built in code: entities with script components,
// handles as behaviours see them, and prefab files written by the test.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Prefab.h>
#include <orvane/scene/Scene.h>

namespace orvane::test {

inline constexpr float kScriptStep = 1.0f / 60.0f;

inline Entity addScripted(Scene& scene, std::string_view name, std::string behaviour, std::string parameters = {})
{
    const Entity entity = scene.createEntity(name);
    scene.registry().emplace<ScriptComponent>(entity, ScriptComponent{std::move(behaviour), std::move(parameters)});
    return entity;
}

// An entity as the engine table passes it.
inline std::uint64_t handleOf(Entity entity)
{
    return toIntegral(entity);
}

// The script components' entities in the order the registry's view yields them.
inline std::vector<std::uint64_t> scriptOrder(Scene& scene)
{
    std::vector<std::uint64_t> order;
    for (const Entity entity : scene.registry().view<ScriptComponent>()) {
        order.push_back(handleOf(entity));
    }
    return order;
}

// Saves a prefab of one entity named `name` whose script component names `behaviour`.
inline bool writeScriptedPrefab(const std::filesystem::path& file, std::string_view name, std::string behaviour)
{
    Scene source("prefab");
    return savePrefab(source, addScripted(source, name, std::move(behaviour)), file).has_value();
}

} // namespace orvane::test
