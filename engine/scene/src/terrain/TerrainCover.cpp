/*
 * Finds the highest ground at a world position among the terrains of a scene. The constructor
 * prepares the matrices and half extent of each terrain; a query is then moved into each terrain's
 * local space, tested against its square and answered from its grid in world units.
 */
#include "terrain/TerrainCover.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <orvane/scene/Scene.h>

namespace orvane::terrain {

TerrainCover::TerrainCover(const Scene& scene, const std::filesystem::path& projectRoot) : projectRoot_(projectRoot)
{
    const Registry& registry = scene.registry();
    for (const Entity entity : registry.view<TerrainComponent>()) {
        Terrain terrain;
        terrain.component = &registry.get<TerrainComponent>(entity);
        terrain.world = scene.worldMatrix(entity);
        terrain.inverse = glm::inverse(terrain.world);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling.
        terrain.normalMatrix = glm::mat3(glm::transpose(terrain.inverse));
        // The lower bound of 0.01 matches the one used when the grid is built, so this test and
        // the grid agree on the edges.
        terrain.halfSize = std::max(0.01f, terrain.component->size) * 0.5f;
        terrains_.push_back(std::move(terrain));
    }
}

std::optional<GroundHit> TerrainCover::groundAt(float x, float z)
{
    std::optional<GroundHit> best;
    for (Terrain& terrain : terrains_) {
        const glm::vec4 local = terrain.inverse * glm::vec4(x, terrain.world[3].y, z, 1.0f);
        // Written as a negation so that coordinates that are not a number are skipped as well.
        if (!(std::abs(local.x) <= terrain.halfSize && std::abs(local.z) <= terrain.halfSize)) {
            continue;
        }
        if (!terrain.grid) {
            terrain.grid = terrainData(*terrain.component, projectRoot_);
        }
        const float height = terrain.grid->heightAt(local.x, local.z);
        const float worldHeight = (terrain.world * glm::vec4(local.x, height, local.z, 1.0f)).y;
        if (!best || worldHeight > best->height) {
            const glm::vec3 normal = glm::normalize(terrain.normalMatrix * terrain.grid->normalAt(local.x, local.z));
            best = GroundHit{worldHeight, normal};
        }
    }
    return best;
}

} // namespace orvane::terrain
