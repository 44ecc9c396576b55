#pragma once

// What the simulation tests share: a scene in a temporary project folder, the input
// state behaviours read, and small ways to build scenes and step them.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include <orvane/input/InputState.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/TempDir.h>

namespace orvane::test {

inline constexpr double kSixtieth = 1.0 / 60.0;

inline TransformComponent& transformOf(Scene& scene, Entity entity)
{
    return scene.registry().get<TransformComponent>(entity);
}

// The first entity with this name, null when none.
inline Entity findNamed(const Scene& scene, std::string_view name)
{
    for (const Entity entity : scene.registry().view<const NameComponent>()) {
        if (scene.nameOf(entity) == name) {
            return entity;
        }
    }
    return nullEntity;
}

inline void stepTimes(Simulation& simulation, int steps)
{
    for (int i = 0; i < steps; ++i) {
        simulation.step();
    }
}

// Saves a scene file below the project folder; fails the calling test otherwise.
inline void saveSceneFile(const Scene& scene, const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(SceneSerializer::save(scene, file).has_value()) << file;
}

struct SimulationProject {
    TempDir folder;
    Scene scene{"game"};
    InputState input;
};

} // namespace orvane::test
