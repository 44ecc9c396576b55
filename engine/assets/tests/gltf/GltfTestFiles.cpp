/*
 * Assembles small glTF 2.0 models in memory and hands them out as JSON text, as GLB bytes or as a
 * file. The typed array helpers go through accessor() to view(), which appends the bytes to one
 * shared buffer and notes where they lie; the index each call returns is what later JSON refers
 * to, so data is added before the mesh or node that uses it. document() and glb() add the buffer
 * entry to a copy, so a builder can be serialised, extended and serialised again.
 */
#include "GltfTestFiles.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::test {

std::filesystem::path sampleModelFolder()
{
    const char* root = std::getenv("ORVANE_TESTDATA_DIR");
    // An empty variable counts as unset; otherwise the result would be the relative path "gltf",
    // looked up in the working directory.
    return root == nullptr || *root == '\0' ? std::filesystem::path() : std::filesystem::path(root) / "gltf";
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero, and '=' replaces the characters that hold none of the
        // input. The single byte 0x4D gives chunk 0x4D0000, sextets 19 and 16, and so "TQ==".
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

GltfBuilder::GltfBuilder()
{
    json["asset"] = {{"version", "2.0"}};
}

int GltfBuilder::view(const void* data, std::size_t bytes, int byteStride)
{
    // Padding goes in front of the new view and belongs to no view's byteLength. After three
    // 16-bit indices (6 bytes) two zeros follow, and the next view starts at 8.
    while (bin_.size() % 4 != 0) {
        bin_.push_back(0);
    }
    // The offset is the buffer size before the insert below, so the entry has to be built first.
    Json entry = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}};
    if (byteStride != 0) {
        entry["byteStride"] = byteStride;
    }
    const auto* first = static_cast<const std::uint8_t*>(data);
    bin_.insert(bin_.end(), first, first + bytes);
    json["bufferViews"].push_back(entry);
    return static_cast<int>(json["bufferViews"].size()) - 1;
}

int GltfBuilder::accessor(const void* data, std::size_t bytes, int componentType, std::size_t count,
                          const std::string& type, bool normalized)
{
    Json entry = {
        {"bufferView", view(data, bytes)}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) {
        entry["normalized"] = true;
    }
    json["accessors"].push_back(entry);
    return static_cast<int>(json["accessors"].size()) - 1;
}

int GltfBuilder::floats(const std::vector<float>& values, const std::string& type)
{
    // Type names other than the four listed count as 16 components, the size of a MAT4: 32 floats
    // then make 2 elements.
    const std::size_t components = type == "SCALAR" ? 1
                                   : type == "VEC2" ? 2
                                   : type == "VEC3" ? 3
                                   : type == "VEC4" ? 4
                                                    : 16;
    return accessor(values.data(), values.size() * sizeof(float), kFloat, values.size() / components, type);
}

int GltfBuilder::u16(const std::vector<std::uint16_t>& values, const std::string& type)
{
    const std::size_t components = type == "VEC4" ? 4 : 1;
    return accessor(values.data(), values.size() * 2, kUnsignedShort, values.size() / components, type);
}

int GltfBuilder::u32(const std::vector<std::uint32_t>& values)
{
    return accessor(values.data(), values.size() * 4, kUnsignedInt, values.size(), "SCALAR");
}

int GltfBuilder::mesh(const std::string& name, Json primitives)
{
    Json entry = {{"primitives", std::move(primitives)}};
    if (!name.empty()) {
        entry["name"] = name;
    }
    json["meshes"].push_back(entry);
    return static_cast<int>(json["meshes"].size()) - 1;
}

int GltfBuilder::node(Json node)
{
    json["nodes"].push_back(std::move(node));
    return static_cast<int>(json["nodes"].size()) - 1;
}

Json GltfBuilder::document(const std::string& bufferUri) const
{
    Json result = json;
    // A builder without data gets no buffer entry unless a URI is given. With a URI the document
    // holds only the length, and binary() supplies the bytes for that place.
    if (!bin_.empty() || !bufferUri.empty()) {
        result["buffers"] = Json::array(
            {{{"byteLength", bin_.size()},
              {"uri", bufferUri.empty() ? "data:application/octet-stream;base64," + base64(bin_) : bufferUri}}});
    }
    return result;
}

std::vector<std::uint8_t> GltfBuilder::glb() const
{
    Json doc = json;
    if (!bin_.empty()) {
        // A buffer without a URI refers to the binary chunk. Its length is the unpadded size: 6
        // data bytes give byteLength 6 but a chunk length of 8.
        doc["buffers"] = Json::array({{{"byteLength", bin_.size()}}});
    }
    std::string text = doc.dump();
    // GLB chunks end on 4-byte boundaries. Spaces keep the JSON chunk parseable, while the binary
    // chunk is filled with zeros.
    while (text.size() % 4 != 0) {
        text += ' ';
    }
    std::vector<std::uint8_t> bin = bin_;
    while (bin.size() % 4 != 0) {
        bin.push_back(0);
    }
    const auto u32le = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
        // Shifting writes the low byte first whatever the byte order of the host.
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    std::vector<std::uint8_t> out;
    // 12 bytes of file header and 8 for each chunk header: 100 bytes of JSON and 36 of data give
    // 164.
    const std::size_t total = 12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size());
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32le(out, 2);
    u32le(out, static_cast<std::uint32_t>(total));
    u32le(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), text.begin(), text.end());
    if (!bin.empty()) {
        u32le(out, static_cast<std::uint32_t>(bin.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

std::filesystem::path GltfBuilder::write(const std::filesystem::path& file) const
{
    writeFileBytes(file, text());
    return file;
}

Json trianglePrimitive(GltfBuilder& gltf, int material)
{
    // Each call adds its own 36 bytes, view and accessor, which shifts the indices of whatever is
    // added afterwards.
    Json primitive = {{"attributes", {{"POSITION", gltf.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}}};
    if (material >= 0) {
        primitive["material"] = material;
    }
    return primitive;
}

Result<ImportedModel> importBuilt(const GltfBuilder& gltf)
{
    // The folder outlives the importGltf call, so the file is there while the importer reads it.
    TempDir dir;
    return importGltf(gltf.write(dir / "model.gltf"));
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace orvane::test
