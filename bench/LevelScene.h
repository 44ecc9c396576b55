#pragma once

// The level-like scene the scene-document and editor benchmarks share: groups of ten
// under a parent each (a hundred parents for 1,000 entities), every entity with a
// mesh, every tenth with a light. Identifiers are 1 to `count`.

#include <cstdint>
#include <memory>
#include <string>

#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::bench {

inline std::unique_ptr<Scene> levelScene(std::int64_t count)
{
    auto scene = std::make_unique<Scene>("Level");
    Entity group = nullEntity;
    for (std::int64_t i = 0; i < count; ++i) {
        const Entity entity = scene->createEntity("Prop " + std::to_string(i), Uuid(static_cast<std::uint64_t>(i + 1)),
                                                  i % 10 == 0 ? Entity(nullEntity) : group);
        if (i % 10 == 0) {
            group = entity;
        }
        scene->registry().get<TransformComponent>(entity).position = {0.5f * float(i), 0.25f, -0.1f * float(i)};
        auto& mesh = scene->registry().emplace<MeshRendererComponent>(entity);
        mesh.baseColor = {0.1f, 0.7f, 0.3f};
        mesh.roughness = 0.35f;
        if (i % 10 == 5) {
            scene->registry().emplace<LightComponent>(entity).intensity = 4.5f;
        }
    }
    return scene;
}

} // namespace orvane::bench
