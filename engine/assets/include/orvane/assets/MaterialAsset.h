#pragma once

// One surface description, stored as a material file (".omat", a small JSON
// document). The editor edits it, the asset library caches it, the renderer reads it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include <orvane/assets/Export.h>
#include <orvane/core/Error.h>

namespace orvane {

struct MaterialAsset {
    glm::vec3 baseColor{0.8f, 0.8f, 0.8f};
    float metallic = 0.0f;
    float roughness = 0.5f;
    glm::vec3 emissive{0.0f, 0.0f, 0.0f};
    float emissiveStrength = 0.0f;
    // Numbered as the scene's SurfacePattern: 0 none, 1 grid, 2 checker. Other
    // values are kept as they are.
    std::int32_t pattern = 0;
    // Texture references as the asset library's texture lookup takes them; empty
    // for none. Never resolved here.
    std::string baseColorTexture;
    std::string metallicRoughnessTexture;
    std::string normalTexture;
    std::string emissiveTexture;

    bool operator==(const MaterialAsset&) const = default;
};

// Reads, parses and converts one material file. Keys that are absent keep their
// defaults; the first key of the wrong type decides the error.
ORVANE_ASSETS_API Result<MaterialAsset> loadMaterial(const std::filesystem::path& file);
// The same for a material file's text read elsewhere; `file` names it in errors.
ORVANE_ASSETS_API Result<MaterialAsset> readMaterial(std::string_view text, const std::filesystem::path& file);

// Writes the material atomically as pretty-printed JSON (two-space indent, keys
// sorted, a final newline), creating missing folders. A number that is not finite,
// or a texture reference that is not UTF-8, is refused and nothing is written.
ORVANE_ASSETS_API Result<void> saveMaterial(const MaterialAsset& material, const std::filesystem::path& file);
// The same for a material of the project at `projectRoot`, written as
// fs::writeProjectFile writes: never outside the project, also not when one of its
// folders is swapped for a link during the save.
ORVANE_ASSETS_API Result<void> saveMaterial(const MaterialAsset& material, const std::filesystem::path& projectRoot,
                                            const std::filesystem::path& file);

} // namespace orvane
