#pragma once

// The world around the entities: terrain, water surfaces and scattered foliage.
// Plain records; each member is named after its field key, and its initialiser is
// the default a newly added component has.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include <orvane/assets/MeshPrimitive.h>

namespace orvane {

// A height grid read from "heightmap", or without one generated as hills from
// "seed" and "hillSize".
struct TerrainComponent {
    float size = 200.0f;
    float height = 25.0f;
    std::int32_t resolution = 129; // samples per side
    std::string heightmap;
    std::int32_t seed = 1;
    float hillSize = 60.0f;
    glm::vec3 grassColor{0.28f, 0.42f, 0.16f};
    glm::vec3 rockColor{0.4f, 0.38f, 0.35f};
    std::string texture;
    float textureTiling = 4.0f;
};

// A rectangle of "width" by "length" in the entity's local x and z.
struct WaterComponent {
    float width = 100.0f;
    float length = 100.0f;
    glm::vec3 shallowColor{0.1f, 0.42f, 0.45f};
    glm::vec3 deepColor{0.01f, 0.08f, 0.14f};
    float clarity = 3.0f;
    float waveHeight = 0.2f;
    float waveLength = 8.0f;
    float waveSpeed = 1.0f;
    float buoyancy = 1.2f;
};

// "count" instances of a primitive or mesh asset scattered over "radius".
struct FoliageComponent {
    MeshPrimitive mesh = MeshPrimitive::Cube;
    std::string meshAsset;
    std::string material;
    glm::vec3 color{0.25f, 0.45f, 0.18f};
    std::int32_t count = 500;
    float radius = 20.0f;
    std::int32_t seed = 1;
    float minScale = 0.7f;
    float maxScale = 1.3f;
    bool randomRotation = true;
    bool onTerrain = true;
    float maxSlope = 35.0f; // degrees
};

} // namespace orvane
