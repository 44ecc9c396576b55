#pragma once

// The terrains of a scene prepared for many ground queries: world matrices, their
// inverses and normal matrices computed once, and each grid fetched from the cache
// at most once, when a query first lands on it. One object serves one call of
// terrainGroundAt or foliageInstances; the scene must not change while it lives.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <orvane/scene/Fwd.h>
#include <orvane/scene/TerrainGeometry.h>

namespace orvane::terrain {

class TerrainCover {
public:
    TerrainCover(const Scene& scene, const std::filesystem::path& projectRoot);

    bool empty() const { return terrains_.empty(); }

    // The highest ground under world (x, z); equal heights keep the terrain visited first.
    std::optional<GroundHit> groundAt(float x, float z);

private:
    struct Terrain {
        const TerrainComponent* component;
        glm::mat4 world;
        glm::mat4 inverse;
        glm::mat3 normalMatrix;
        float halfSize;
        std::shared_ptr<const TerrainData> grid; // fetched on first use
    };

    std::vector<Terrain> terrains_;
    std::filesystem::path projectRoot_;
};

} // namespace orvane::terrain
