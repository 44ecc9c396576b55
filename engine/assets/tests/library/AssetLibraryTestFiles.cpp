/*
 * Writes the models and images that the asset library tests load. writeModel() fills a GltfBuilder
 * with triangle meshes and embedded PNGs, and AssetProject uses it with writePng() to lay out its
 * folder on construction.
 */
#include "AssetLibraryTestFiles.h"

#include <vector>

#include <orvane/test/Files.h>

#include "gltf/GltfTestFiles.h"
#include "ImageTestFiles.h"

namespace orvane::test {
namespace {

std::vector<std::uint8_t> smallPng()
{
    return encodeImage(ImageFormat::Png, 2, 2, 4, patternPixels(2, 2, 4));
}

} // namespace

void writeModel(const std::filesystem::path& file, int meshes, int images)
{
    GltfBuilder gltf;
    for (int i = 0; i < meshes; ++i) {
        // The calls nest from the inside out: the primitive adds its accessor, mesh() returns an
        // index, and the node refers to it.
        gltf.node({{"mesh", gltf.mesh("mesh" + std::to_string(i), Json::array({trianglePrimitive(gltf)}))}});
    }
    const std::vector<std::uint8_t> png = smallPng();
    for (int i = 0; i < images; ++i) {
        gltf.json["images"].push_back({{"name", "image" + std::to_string(i)},
                                       {"bufferView", gltf.view(png.data(), png.size())},
                                       {"mimeType", "image/png"}});
    }
    std::filesystem::create_directories(file.parent_path());
    gltf.write(file);
}

void writePng(const std::filesystem::path& file)
{
    const std::vector<std::uint8_t> png = smallPng();
    std::filesystem::create_directories(file.parent_path());
    // The size is passed explicitly because PNG data contains zero bytes.
    writeFileBytes(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

AssetProject::AssetProject()
{
    writeModel(dir_ / "Content/box.gltf", kBoxMeshes, kBoxImages);
    writePng(dir_ / "Content/box.gltf.png");
    writeFileBytes(dir_ / "Content/broken.gltf", "{ this is not glTF");
}

std::size_t countImports(const std::vector<std::string>& infoLines, const std::string& fileName)
{
    std::size_t count = 0;
    for (const std::string& line : infoLines) {
        // The " (" ends the name, so a line for "box.gltf.png" is not counted for "box.gltf".
        count += line.starts_with("loaded " + fileName + " (") ? 1 : 0;
    }
    return count;
}

} // namespace orvane::test
