#pragma once

// A small project for the asset library tests, written into a temporary folder:
// Content/box.gltf (three meshes, two embedded PNG images), Content/box.gltf.png (an
// image file whose name begins with the model's), Content/broken.gltf (not a model).

#include <filesystem>
#include <string>
#include <vector>

#include <orvane/test/TempDir.h>

namespace orvane::test {

inline constexpr int kBoxMeshes = 3;
inline constexpr int kBoxImages = 2;

class AssetProject {
public:
    AssetProject();

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return dir_ / child; }

private:
    TempDir dir_;
};

// Writes a model of `meshes` triangle meshes and `images` embedded 2×2 PNG images.
void writeModel(const std::filesystem::path& file, int meshes, int images);

// Writes a 2×2 PNG file.
void writePng(const std::filesystem::path& file);

// The number of "loaded <file> (...)" lines logged for a model file name.
std::size_t countImports(const std::vector<std::string>& infoLines, const std::string& fileName);

} // namespace orvane::test
