#pragma once

// What an entity shows: a mesh with its surface, a light, a projected decal. Plain
// records; each member is named after its field key, and its initialiser is the
// default a newly added component has.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include <orvane/assets/MeshPrimitive.h>

#pragma push_macro("None")
#undef None

namespace orvane {

// A procedural pattern laid over a mesh's base colour.
enum class SurfacePattern : std::int32_t {
    None = 0,
    Grid = 1,
    Checker = 2,
};

enum class LightType : std::int32_t {
    Directional = 0,
    Point = 1,
    Spot = 2,
};

// A built-in primitive ("mesh") or a mesh asset ("meshAsset"), with its surface.
struct MeshRendererComponent {
    MeshPrimitive mesh = MeshPrimitive::Cube;
    std::string meshAsset;
    glm::vec3 baseColor{0.8f, 0.8f, 0.8f};
    float metallic = 0.0f;
    float roughness = 0.5f;
    glm::vec3 emissive{0.0f, 0.0f, 0.0f};
    float emissiveStrength = 0.0f;
    SurfacePattern pattern = SurfacePattern::None;
    std::string baseColorTexture;
    std::string metallicRoughnessTexture;
    std::string normalTexture;
    std::string emissiveTexture;
    std::string material;
    bool visible = true;
    float alphaCutoff = -1.0f; // -1: the model's own cutoff
    bool doubleSided = false;
};

struct LightComponent {
    LightType type = LightType::Directional;
    glm::vec3 color{1.0f, 1.0f, 1.0f};
    float intensity = 3.0f;
    float range = 10.0f;
    float spotAngle = 35.0f; // degrees
    float spotSoftness = 0.25f;
    bool castShadows = false;
};

struct DecalComponent {
    std::string decalTexture;
    glm::vec3 color{0.25f, 0.25f, 0.25f};
    float opacity = 1.0f;
};

} // namespace orvane

#pragma pop_macro("None")
