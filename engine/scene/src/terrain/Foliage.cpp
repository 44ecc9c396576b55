/*
 * Scatters instance matrices over a square around an entity and computes a 64-bit key from the
 * inputs of that scattering. Position, rotation and scale come from a generator seeded by the
 * component, so equal inputs give an equal list. With onTerrain set, one TerrainCover serves all
 * tries: it supplies the ground height, and tries on ground that is too steep are dropped. The key
 * hashes the component, the entity's matrix and, for onTerrain, the terrains as well, so comparing
 * keys can stand in for comparing matrices.
 */
#include <orvane/scene/Foliage.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/ext/matrix_transform.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/TerrainData.h>

#include "terrain/GeometryHash.h"
#include "terrain/TerrainCover.h"

namespace orvane {
namespace {

using terrain::hashCombine;

// SplitMix64 seeded from the component's seed; draws floats in [0, 1) from the top 24 bits.
class SplitMix {
public:
    // The seed is sign-extended and multiplied in wrapping unsigned arithmetic, so negative seeds
    // are well defined; the + 1 makes seed 0 start from state 1.
    explicit SplitMix(std::int32_t seed)
        : state_(static_cast<std::uint64_t>(std::int64_t{seed}) * 0x2545f4914f6cdd1dULL + 1)
    {
    }

    float next()
    {
        state_ += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        // The shift leaves 24 bits, which a float holds exactly, and the factor is 2^-24. The
        // largest result is 16777215 / 16777216, so 1 is never drawn.
        return static_cast<float>(z >> 40) * 5.9604645e-8f;
    }

private:
    std::uint64_t state_;
};

} // namespace

std::vector<glm::mat4> foliageInstances(const Scene& scene, Entity entity, const std::filesystem::path& projectRoot)
{
    const FoliageComponent* foliage = scene.registry().tryGet<FoliageComponent>(entity);
    if (foliage == nullptr) {
        return {};
    }
    const glm::vec3 origin(scene.worldMatrix(entity)[3]);
    // For a unit normal, y is the cosine of the slope angle, so the limit is kept as a cosine too:
    // 60 degrees becomes 0.5.
    const float cosLimit = std::cos(std::clamp(foliage->maxSlope, 0.0f, 90.0f) * kRadiansPerDegree);
    std::optional<terrain::TerrainCover> cover;
    if (foliage->onTerrain) {
        cover.emplace(scene, projectRoot);
        if (cover->empty()) {
            cover.reset();
        }
    }
    // A negative count must become 0 here, as the cast to std::size_t below would turn it into a
    // huge reservation.
    const std::int32_t tries = std::clamp(foliage->count, 0, kMaxFoliageTries);
    const float low = std::min(foliage->minScale, foliage->maxScale);
    const float high = std::max(foliage->minScale, foliage->maxScale);

    std::vector<glm::mat4> instances;
    instances.reserve(static_cast<std::size_t>(tries));
    SplitMix random(foliage->seed);
    for (std::int32_t i = 0; i < tries; ++i) {
        // All four draws on every try, so a rejected try does not shift later ones.
        const float r1 = random.next();
        const float r2 = random.next();
        const float r3 = random.next();
        const float r4 = random.next();
        // Maps [0, 1) to [-radius, radius): a draw of 0.75 lands half a radius to the +X side.
        // Both axes are independent, so the area is a square.
        const float x = origin.x + (2.0f * r1 - 1.0f) * foliage->radius;
        const float z = origin.z + (2.0f * r2 - 1.0f) * foliage->radius;
        const float angle = r3 * 6.2831855f;
        const float scale = low + r4 * (high - low);
        float y = origin.y;
        if (cover) {
            // A try that lands beside every terrain is kept at the entity's own height.
            if (const std::optional<GroundHit> hit = cover->groundAt(x, z)) {
                if (cosLimit > hit->normal.y) {
                    continue; // too steep
                }
                y = hit->height;
            }
        }
        // glm multiplies each step on the right, so a vertex is scaled first, then turned about
        // +Y, then moved into place.
        glm::mat4 instance = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
        if (foliage->randomRotation) {
            instance = glm::rotate(instance, angle, glm::vec3(0.0f, 1.0f, 0.0f));
        }
        instances.push_back(glm::scale(instance, glm::vec3(scale)));
    }
    return instances;
}

std::uint64_t foliageKey(const Scene& scene, Entity entity, const std::filesystem::path& projectRoot)
{
    const Registry& registry = scene.registry();
    const FoliageComponent* foliage = registry.tryGet<FoliageComponent>(entity);
    if (foliage == nullptr) {
        return 0;
    }
    std::uint64_t key = 0xf01a6e;
    key = hashCombine(key, foliage->count);
    key = hashCombine(key, foliage->radius);
    key = hashCombine(key, foliage->seed);
    key = hashCombine(key, foliage->minScale);
    key = hashCombine(key, foliage->maxScale);
    // One bit per flag keeps the four combinations apart: rotation alone gives 1, terrain alone 2,
    // both 3.
    key = hashCombine(key, std::uint64_t{(foliage->randomRotation ? 1u : 0u) + (foliage->onTerrain ? 2u : 0u)});
    key = hashCombine(key, foliage->maxSlope);
    key = hashCombine(key, scene.worldMatrix(entity));
    if (foliage->onTerrain) {
        // Ground shape decides heights and rejections, so each terrain's key and placement count,
        // but only when the foliage uses them.
        for (const Entity terrain : registry.view<TerrainComponent>()) {
            key = hashCombine(key, terrainKey(registry.get<TerrainComponent>(terrain), projectRoot));
            key = hashCombine(key, scene.worldMatrix(terrain));
        }
    }
    return key;
}

} // namespace orvane
