#pragma once

// The in-memory result of importing a model file: meshes ready for the GPU,
// materials with factors and texture references, encoded images, the node
// hierarchy with local transforms, skins, animations, warnings, a unit scale and
// bounds. Plain values that own everything they hold; nothing in them points
// back into the file or the importer, so a model may be moved, copied, cached and
// read from several threads at once.
//
// Invariants an importer establishes: index fields are -1 (none) or valid indices
// into the model's own lists; `nodes` lists parents before children; `meshGroups`
// has one entry per mesh of the file whose first index is the file's mesh index;
// every kept animation channel has at least one key time and one value per key
// (three per key for cubic splines).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/assets/Aabb.h>
#include <orvane/assets/Export.h>
#include <orvane/assets/MeshData.h>

namespace orvane {

// One mesh record: the primitives of one file mesh that share one material.
struct ImportedMesh {
    std::string name;
    MeshData data;
    std::int32_t material = -1; // index into ImportedModel::materials
};

struct ImportedMaterial {
    enum class AlphaMode : std::int32_t { Opaque = 0, Mask = 1, Blend = 2 };

    std::string name;
    glm::vec4 baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    float metallic = 1.0f;
    float roughness = 1.0f;
    glm::vec3 emissive{0.0f}; // already multiplied by the file's emissive strength
    // Indices into ImportedModel::images, -1 for none.
    std::int32_t baseColorTexture = -1;
    std::int32_t metallicRoughnessTexture = -1;
    std::int32_t emissiveTexture = -1;
    std::int32_t normalTexture = -1;
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f; // as the file gives it
    bool doubleSided = false;
    bool baseColorHasAlpha = false; // the base-colour image is a PNG that carries alpha
};

// An image exactly as the file stores it (PNG or JPEG bytes); decoded later.
struct ImportedImage {
    std::string name;
    std::string mimeType; // empty when the file gives none
    std::vector<std::uint8_t> bytes; // empty when the image could not be read
};

struct ImportedNode {
    std::string name;
    std::int32_t parent = -1; // index into ImportedModel::nodes; -1 for a root
    std::int32_t mesh = -1; // the file's mesh index: an index into ImportedModel::meshGroups
    std::int32_t skin = -1; // index into ImportedModel::skins
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // glm takes w first; stored x, y, z, w
    glm::vec3 scale{1.0f};
};

struct ImportedSkin {
    std::string name;
    // Per joint of the file's skin: its index into ImportedModel::nodes, or -1 when
    // the joint node is not part of the imported scene.
    std::vector<std::int32_t> joints;
    std::vector<glm::mat4> inverseBindMatrices; // one per joint, identity where the file gives none
};

struct AnimationChannel {
    enum class Path : std::int32_t { Translation = 0, Rotation = 1, Scale = 2 };
    enum class Interpolation : std::int32_t { Step = 0, Linear = 1, CubicSpline = 2 };

    std::int32_t node = -1; // index into ImportedModel::nodes
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times; // seconds, as stored (expected ascending)
    // x, y, z for translation and scale (w = 0); x, y, z, w for rotation. Cubic
    // splines hold three per key: in-tangent, value, out-tangent.
    std::vector<glm::vec4> values;
};

struct ImportedAnimation {
    std::string name;
    float duration = 0.0f; // the largest last key time over the channels
    std::vector<AnimationChannel> channels;
};

struct ImportedModel {
    // Every mesh record: first one per file mesh (at the file's mesh index), then
    // the further material groups in the order they were made.
    std::vector<ImportedMesh> meshes;
    // Per file mesh: the indices in `meshes` of its records, one per material.
    std::vector<std::vector<std::int32_t>> meshGroups;
    std::vector<ImportedMaterial> materials; // index = the file's material index
    std::vector<ImportedNode> nodes; // depth first, parents before children
    std::vector<ImportedImage> images; // index = the file's image index
    std::vector<ImportedAnimation> animations; // those that kept at least one channel
    std::vector<ImportedSkin> skins; // index = the file's skin index
    std::vector<std::string> warnings; // problems that did not stop the import
    float unitScale = 1.0f; // turns model units into metres; consumers scale the root by it
    Aabb bounds; // all placed meshes, in model units (before unitScale)
};

// The alpha-test threshold the renderer applies to the material, 0 for none:
// only textured materials are tested; Mask uses its cutoff (at least 0.01),
// Blend and PNGs with alpha use 0.5.
ORVANE_ASSETS_API float importedAlphaCutoff(const ImportedMaterial& material);

} // namespace orvane
