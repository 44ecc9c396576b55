/*
 * Checks how importGltf turns materials, textures and images into an ImportedModel. Both tests
 * assemble the glTF JSON in a GltfBuilder, import it, then compare the resulting fields and the
 * exact list of warnings, so the wording and order of the messages are part of the contract. The
 * first test keeps its images inside the glTF data, as data URIs and a buffer view. The second
 * writes a real folder to disk, because it is about how an image URI is resolved against the
 * model's location.
 */
#include <orvane/assets/GltfImport.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "GltfTestFiles.h"

namespace orvane {
namespace {

using test::GltfBuilder;
using test::Json;

// The first bytes of a PNG: signature, header chunk with the given colour type,
// then empty chunks of the given types.
std::vector<std::uint8_t> pngStart(std::uint8_t colourType, const std::vector<std::string>& chunks)
{
    // After the 8-byte signature comes the header chunk's length, 13 as a big-endian 32-bit
    // number, then its type. The length has to match the 13 header bytes appended next.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Width 1, height 1, 8 bits per channel, the colour type, then compression, filter and
    // interlace methods. Colour type 6 is RGBA and 2 is RGB, so only the former has alpha without
    // a tRNS chunk.
    const std::uint8_t header[13] = {0, 0, 0, 1, 0, 0, 0, 1, 8, colourType, 0, 0, 0};
    bytes.insert(bytes.end(), header, header + 13);
    bytes.insert(bytes.end(), 4, 0); // CRC, not checked
    for (const std::string& type : chunks) {
        // A chunk is length, type, data, CRC. With length 0 there is no data, so each one takes 12
        // bytes and a reader can step from one chunk to the next.
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        bytes.insert(bytes.end(), type.begin(), type.end());
        bytes.insert(bytes.end(), 4, 0);
    }
    return bytes;
}

// The URI announces image/png whatever the bytes are, so a JPEG has to be supplied another way, as
// the buffer view in the test below does.
Json dataUriImage(const std::vector<std::uint8_t>& bytes)
{
    return {{"uri", "data:image/png;base64," + test::base64(bytes)}};
}

TEST(GltfMaterials, ReadFactorsTexturesAndAlphaOfTheirImages)
{
    GltfBuilder gltf;
    // A JFIF header whose segment length of 16 covers the bytes up to the end marker 0xFF 0xD9,
    // then zeros up to 36 bytes. There is no picture in it: the import has to pass the bytes on
    // without decoding them.
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1,
                                            0,    0,    0xFF, 0xD9, 0, 0,  0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0};
    gltf.json["images"] = Json::array({
        dataUriImage(pngStart(6, {"IDAT", "IEND"})),
        {{"bufferView", gltf.view(jpeg.data(), jpeg.size())}, {"mimeType", "image/jpeg"}, {"name", "Photo"}},
        dataUriImage(pngStart(2, {"tRNS", "IDAT"})),
        dataUriImage(pngStart(2, {"IDAT", "tRNS"})),
    });
    // Texture 2 has no plain source, just an extension one, which shifts what follows: textures 3
    // and 4 point at images 2 and 3. A mix-up of texture and image indices would therefore show in
    // the alpha checks of materials 2 and 3.
    gltf.json["textures"] = Json::array({{{"source", 0}},
                                         {{"source", 1}},
                                         {{"extensions", {{"EXT_texture_webp", {{"source", 1}}}}}},
                                         {{"source", 2}},
                                         {{"source", 3}}});
    // The first material sets nearly everything, the second nothing, so that the defaults show.
    // The last three exist for the alpha check of the image behind their base colour.
    gltf.json["materials"] = Json::array({
        {{"name", "Painted"},
         {"pbrMetallicRoughness",
          {{"baseColorFactor", {0.1, 0.2, 0.3, 0.4}},
           {"metallicFactor", 0.25},
           {"roughnessFactor", 0.75},
           {"baseColorTexture", {{"index", 0}}},
           {"metallicRoughnessTexture", {{"index", 1}, {"texCoord", 1}}}}},
         {"emissiveFactor", {1.0, 0.5, 0.0}},
         {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 4.0}}}}},
         {"emissiveTexture", {{"index", 0}}},
         {"normalTexture", {{"index", 2}}},
         {"alphaMode", "MASK"},
         {"alphaCutoff", 0.3},
         {"doubleSided", true}},
        Json::object(),
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 3}}}}}},
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 4}}}}}},
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}},
    });

    const auto model = test::importBuilt(gltf);
    ASSERT_TRUE(model.has_value()) << model.error().message;
    ASSERT_EQ(model->materials.size(), 5u);

    const ImportedMaterial& painted = model->materials[0];
    EXPECT_EQ(painted.name, "Painted");
    EXPECT_EQ(painted.baseColor, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(painted.metallic, 0.25f);
    EXPECT_EQ(painted.roughness, 0.75f);
    // The strength extension is multiplied into the factor: 4 x (1.0, 0.5, 0.0) = (4, 2, 0).
    // Values above 1 are not clamped.
    EXPECT_EQ(painted.emissive, glm::vec3(4.0f, 2.0f, 0.0f));
    EXPECT_EQ(painted.baseColorTexture, 0);
    EXPECT_EQ(painted.metallicRoughnessTexture, 1); // still used, with a warning
    EXPECT_EQ(painted.emissiveTexture, 0);
    EXPECT_EQ(painted.normalTexture, -1); // only an extension image
    EXPECT_EQ(painted.alphaMode, ImportedMaterial::AlphaMode::Mask);
    EXPECT_EQ(painted.alphaCutoff, 0.3f);
    EXPECT_TRUE(painted.doubleSided);
    // One warning for the metallic-roughness texture's UV set and one for the normal texture, in
    // that order. The emissive strength extension is understood and adds none.
    EXPECT_EQ(model->warnings, (std::vector<std::string>{
                                   "material 'Painted': texture uses UV set 1 (only set 0 is supported)",
                                   "material 'Painted': texture without a PNG/JPEG image (e.g. KTX2/WebP) skipped"}));

    // An empty material object is still imported. It gets a name from its index and the glTF
    // defaults: white, fully metallic, opaque, cutoff 0.5.
    const ImportedMaterial& plain = model->materials[1];
    EXPECT_EQ(plain.name, "Material 1");
    EXPECT_EQ(plain.baseColor, glm::vec4(1.0f));
    EXPECT_EQ(plain.metallic, 1.0f);
    EXPECT_EQ(plain.alphaMode, ImportedMaterial::AlphaMode::Opaque);
    EXPECT_EQ(plain.alphaCutoff, 0.5f);

    // Alpha: RGBA colour type; transparency chunk before the data; after it; JPEG.
    EXPECT_TRUE(painted.baseColorHasAlpha);
    // Images 2 and 3 hold the same kinds of chunk and differ in their order alone. PNG requires
    // tRNS to come before the image data, so one that comes later does not count as alpha.
    EXPECT_TRUE(model->materials[2].baseColorHasAlpha);
    EXPECT_FALSE(model->materials[3].baseColorHasAlpha);
    EXPECT_FALSE(model->materials[4].baseColorHasAlpha);

    ASSERT_EQ(model->images.size(), 4u);
    EXPECT_EQ(model->images[1].name, "Photo");
    EXPECT_EQ(model->images[1].mimeType, "image/jpeg");
    // The encoded bytes come through unchanged, including the zeros after the end marker.
    EXPECT_EQ(model->images[1].bytes, jpeg);
    EXPECT_EQ(model->images[0].name, "Image 0");
}

// A failed image stays in the list with empty bytes, so the indices of the images after it still
// match the file. The import as a whole succeeds.
TEST(GltfImages, UnreadableImagesKeepTheirPlaceWithAWarning)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "model" / "sub");
    // The space in the name makes the %20 cases below depend on percent-decoding.
    test::writeFileBytes(dir / "model" / "sub" / "tex one.png", "texture");
    // This file exists, so the cases that climb out of the folder are refused for where they lead
    // and not because nothing is there.
    test::writeFileBytes(dir / "outside.png", "secret");
    // Opening a FIFO for reading normally blocks until a writer appears. An importer that opened
    // it without looking at its type first would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "model" / "pipe.png").c_str(), 0600), 0);

    struct Case {
        Json image;
        std::string warning; // empty: read
    };
    // Messages about files quote the resolved path, which changes with the temporary folder, so
    // the expected text is put together at run time.
    const std::string folder = (dir / "model").string();
    // The position of a case is its image index, and unnamed images are reported as "Image N".
    // Inserting a case in the middle means renumbering the messages after it. The %2e%2e case
    // shows that the folder check sees the decoded path while the warning quotes the URI as
    // written. The last case shows that ".." is accepted as long as the path stays inside the
    // folder.
    const std::vector<Case> cases = {
        {Json::object(), "image 'Image 0': image has neither a URI nor a buffer view"},
        {{{"name", "Plain"}, {"uri", "data:image/png,abc"}}, "image 'Plain': unsupported data URI"},
        {{{"uri", "data:image/png;base64,@@@@"}}, "image 'Image 2': invalid base64 image data"},
        {{{"uri", "missing.png"}}, "image 'Image 3': cannot open '" + folder + "/missing.png' for reading"},
        {{{"uri", "../outside.png"}}, "image 'Image 4': URI '../outside.png' leads outside the model's folder"},
        {{{"uri", "%2e%2e/outside.png"}}, "image 'Image 5': URI '%2e%2e/outside.png' leads outside the model's folder"},
        {{{"uri", "/etc/hostname"}}, "image 'Image 6': URI '/etc/hostname' is an absolute path"},
        {{{"uri", "file:///etc/hostname"}},
         "image 'Image 7': URI 'file:///etc/hostname' is not a file beside the model"},
        {{{"uri", "pipe.png"}}, "image 'Image 8': '" + folder + "/pipe.png' is not a regular file"},
        {{{"uri", "sub/tex%20one.png"}}, ""},
        {{{"uri", "sub/../sub/tex%20one.png"}}, ""},
    };
    GltfBuilder gltf;
    for (const Case& c : cases) {
        gltf.json["images"].push_back(c.image);
    }
    // The model is written into the "model" folder, which makes that the base for the relative
    // URIs.
    const auto model = importGltf(gltf.write(dir / "model" / "model.gltf"));
    ASSERT_TRUE(model.has_value()) << model.error().message;
    ASSERT_EQ(model->images.size(), cases.size());
    std::vector<std::string> expectedWarnings;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].image.dump());
        if (cases[i].warning.empty()) {
            EXPECT_EQ(std::string(model->images[i].bytes.begin(), model->images[i].bytes.end()), "texture");
        } else {
            EXPECT_TRUE(model->images[i].bytes.empty());
            expectedWarnings.push_back(cases[i].warning);
        }
    }
    // Comparing the whole list also proves that the readable images produced no warning.
    EXPECT_EQ(model->warnings, expectedWarnings);
}

} // namespace
} // namespace orvane
