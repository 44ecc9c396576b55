#pragma once

// Small glTF files written by the tests: binary data collected into one buffer,
// one buffer view and accessor per array, and the JSON document open for the
// test to add meshes, nodes, materials and whatever it is about.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <orvane/assets/GltfImport.h>

namespace orvane::test {

using Json = nlohmann::json;

inline constexpr int kByte = 5120;
inline constexpr int kUnsignedByte = 5121;
inline constexpr int kShort = 5122;
inline constexpr int kUnsignedShort = 5123;
inline constexpr int kUnsignedInt = 5125;
inline constexpr int kFloat = 5126;

std::string base64(const std::vector<std::uint8_t>& bytes);

// The glTF sample models of the shared test data (ORVANE_TESTDATA_DIR/gltf); empty
// when the variable is not set.
std::filesystem::path sampleModelFolder();

class GltfBuilder {
public:
    GltfBuilder();

    // Appends raw bytes as a buffer view (4-byte aligned); returns the view's index.
    int view(const void* data, std::size_t bytes, int byteStride = 0);
    // Appends an accessor over a new view holding `data`.
    int accessor(const void* data, std::size_t bytes, int componentType, std::size_t count, const std::string& type,
                 bool normalized = false);
    int floats(const std::vector<float>& values, const std::string& type);
    int u16(const std::vector<std::uint16_t>& values, const std::string& type = "SCALAR");
    int u32(const std::vector<std::uint32_t>& values);

    // A mesh of the given primitives; returns the mesh index.
    int mesh(const std::string& name, Json primitives);
    int node(Json node);

    // The finished document; the buffer is a base64 data URI unless `bufferUri` is given.
    Json document(const std::string& bufferUri = "") const;
    std::string text() const { return document().dump(); }
    const std::vector<std::uint8_t>& binary() const { return bin_; }
    // A GLB with the document as JSON chunk and the data as binary chunk.
    std::vector<std::uint8_t> glb() const;

    // Writes the text form (data URI buffer) to `file` and returns it.
    std::filesystem::path write(const std::filesystem::path& file) const;

    Json json; // everything but "buffers", which document() adds

private:
    std::vector<std::uint8_t> bin_;
};

// A triangle primitive over new accessors: three positions in the XY plane.
Json trianglePrimitive(GltfBuilder& gltf, int material = -1);

// Imports the builder's text form from a temporary folder.
Result<ImportedModel> importBuilt(const GltfBuilder& gltf);

void expectNear(const glm::vec3& actual, const glm::vec3& expected);

} // namespace orvane::test
