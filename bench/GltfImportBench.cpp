// Imports the same glTF files with importGltf and with assimp's glTF 2.0 importer
// and prints our time over assimp's: every model of the shared test data
// (gltf/ in ORVANE_TESTDATA_DIR or the folder CMake found), and generated grids of 10,000 to 1,000,000 vertices
// in each of glTF's three forms (a .gltf with its .bin, one .glb, one .gltf with
// the data embedded as base64).
//
// Both do the same work: read and parse the file, decode positions, normals,
// texture coordinates, indices, skins and animations, and post-process as our
// import does: triangles only, smooth normals where a primitive has none, tangents
// where it has none, vertices never welded (assimp: aiProcess_Triangulate,
// aiProcess_GenSmoothNormals and aiProcess_CalcTangentSpace, without
// aiProcess_JoinIdenticalVertices). assimp keeps one Importer, as an engine
// would; importGltf keeps nothing between calls. The two imports of one file run
// back to back in every round.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>

#include <orvane/assets/GltfImport.h>

#include "BenchmarkTimes.h"
#include "TestDataFolder.h"

namespace orvane::bench {
namespace {

struct DataSet {
    std::string name;
    std::filesystem::path file;
};

void writeBytes(const std::filesystem::path& file, const void* data, std::size_t size)
{
    std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0u);
        text += kAlphabet[(chunk >> 18) & 63];
        text += kAlphabet[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
    }
    return text;
}

// An undulating grid of side × side vertices with normals and texture
// coordinates, written in the three forms glTF allows: <name>.gltf + <name>.bin,
// <name>.glb, and <name>-embedded.gltf with the buffer as a base64 data URI.
void writeGrid(const std::filesystem::path& folder, const std::string& name, std::uint32_t side)
{
    const std::uint32_t count = side * side;
    std::vector<float> positions, normals, uvs;
    for (std::uint32_t z = 0; z < side; ++z) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(side - 1);
            const float v = static_cast<float>(z) / static_cast<float>(side - 1);
            const float height = 0.05f * std::sin(20.0f * u) * std::cos(17.0f * v);
            positions.insert(positions.end(), {u, height, v});
            const float nx = -std::cos(20.0f * u) * std::cos(17.0f * v);
            const float nz = std::sin(20.0f * u) * std::sin(17.0f * v);
            const float length = std::sqrt(nx * nx + 1.0f + nz * nz);
            normals.insert(normals.end(), {nx / length, 1.0f / length, nz / length});
            uvs.insert(uvs.end(), {u, v});
        }
    }
    std::vector<std::uint32_t> indices;
    for (std::uint32_t z = 0; z + 1 < side; ++z) {
        for (std::uint32_t x = 0; x + 1 < side; ++x) {
            const std::uint32_t a = z * side + x;
            indices.insert(indices.end(), {a, a + side, a + 1, a + 1, a + side, a + side + 1});
        }
    }
    std::vector<std::uint8_t> bin;
    nlohmann::json views = nlohmann::json::array();
    const auto append = [&](const void* data, std::size_t size) {
        views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}});
        bin.insert(bin.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    };
    append(positions.data(), positions.size() * 4);
    append(normals.data(), normals.size() * 4);
    append(uvs.data(), uvs.size() * 4);
    append(indices.data(), indices.size() * 4);
    nlohmann::json document = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}}}},
        {"materials", {{{"name", "Ground"}}}},
        {"meshes",
         {{{"name", name},
           {"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
              {"indices", 3},
              {"material", 0}}}}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", count},
           {"type", "VEC3"},
           {"min", {0.0, -0.05, 0.0}},
           {"max", {1.0, 0.05, 1.0}}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", count}, {"type", "VEC3"}},
          {{"bufferView", 2}, {"componentType", 5126}, {"count", count}, {"type", "VEC2"}},
          {{"bufferView", 3}, {"componentType", 5125}, {"count", indices.size()}, {"type", "SCALAR"}}}},
        {"bufferViews", views},
    };

    document["buffers"] = {{{"byteLength", bin.size()}, {"uri", name + ".bin"}}};
    const std::string text = document.dump();
    writeBytes(folder / (name + ".gltf"), text.data(), text.size());
    writeBytes(folder / (name + ".bin"), bin.data(), bin.size());

    document["buffers"] = {
        {{"byteLength", bin.size()}, {"uri", "data:application/octet-stream;base64," + base64(bin)}}};
    const std::string embedded = document.dump();
    writeBytes(folder / (name + "-embedded.gltf"), embedded.data(), embedded.size());

    document["buffers"] = {{{"byteLength", bin.size()}}};
    std::string json = document.dump();
    json.resize((json.size() + 3) / 4 * 4, ' ');
    const auto u32 = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    std::vector<std::uint8_t> glb = {'g', 'l', 'T', 'F'};
    u32(glb, 2);
    u32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    u32(glb, static_cast<std::uint32_t>(json.size()));
    glb.insert(glb.end(), {'J', 'S', 'O', 'N'});
    glb.insert(glb.end(), json.begin(), json.end());
    u32(glb, static_cast<std::uint32_t>(bin.size()));
    glb.insert(glb.end(), {'B', 'I', 'N', 0});
    glb.insert(glb.end(), bin.begin(), bin.end());
    writeBytes(folder / (name + ".glb"), glb.data(), glb.size());
}

// Every .gltf and .glb file of the shared test data, by name; empty without the
// test data.
std::vector<DataSet> sampleModels()
{
    std::vector<DataSet> models;
    const std::filesystem::path folder = gltfTestDataFolder();
    if (folder.empty()) {
        return models;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".gltf" || extension == ".glb")) {
            models.push_back({entry.path().stem().string(), entry.path()});
        }
    }
    std::sort(models.begin(), models.end(), [](const DataSet& a, const DataSet& b) { return a.name < b.name; });
    return models;
}

constexpr unsigned kAssimpSteps = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace;

void orvaneImport(benchmark::State& state, const std::filesystem::path& file)
{
    for (auto _ : state) {
        const auto model = importGltf(file);
        if (!model) {
            state.SkipWithError(model.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(model->meshes.data());
    }
}

void assimpImport(benchmark::State& state, const std::filesystem::path& file)
{
    Assimp::Importer importer;
    for (auto _ : state) {
        const aiScene* scene = importer.ReadFile(file.string(), kAssimpSteps);
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        benchmark::DoNotOptimize(scene->mMeshes);
        importer.FreeScene();
    }
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvane-gltf-bench";
    std::filesystem::create_directories(folder);

    std::vector<DataSet> sets = sampleModels();
    if (sets.empty()) {
        std::printf("shared test data not found (set ORVANE_TESTDATA_DIR to the folder that holds gltf/): only the "
                    "generated grids are measured\n");
    }
    for (const auto& [side, name] : {std::pair{100u, "grid10k"}, {316u, "grid100k"}, {1000u, "grid1m"}}) {
        writeGrid(folder, name, side);
        sets.push_back({std::string(name) + ".gltf", folder / (std::string(name) + ".gltf")});
        sets.push_back({std::string(name) + ".glb", folder / (std::string(name) + ".glb")});
        sets.push_back({std::string(name) + "-embedded.gltf", folder / (std::string(name) + "-embedded.gltf")});
    }
    for (const DataSet& set : sets) {
        benchmark::RegisterBenchmark(("gltf/orvane/" + set.name).c_str(), orvaneImport, set.file)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("gltf/assimp/" + set.name).c_str(), assimpImport, set.file)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }

    const auto times = runBenchmarks(argc, argv);
    std::filesystem::remove_all(folder);
    if (!times) {
        return 1;
    }
    std::vector<RatioLine> lines;
    for (const DataSet& set : sets) {
        lines.push_back({set.name, perRunRatios(*times, "gltf/orvane/" + set.name, "gltf/assimp/" + set.name)});
    }
    printRatioSummary(stdout, "importGltf time / assimp time per run (below 1: importGltf is faster):", lines);
    return 0;
}
