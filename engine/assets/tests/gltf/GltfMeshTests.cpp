/*
 * Checks how importGltf builds vertices, indices, normals, tangents and skin data from mesh
 * primitives. Each test adds raw data to a GltfBuilder, gets back an index, and puts that index
 * into the primitive's JSON, so the data has to be added before the JSON that refers to it.
 * Primitives that share a material are merged into one mesh record, which is why many expected
 * indices are shifted by the vertices that came before. The last test imports GLB bytes directly;
 * the others go through importOrFail.
 */
#include <orvane/assets/GltfImport.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <orvane/test/TempDir.h>

#include "GltfTestFiles.h"

namespace orvane {
namespace {

using test::expectNear;
using test::GltfBuilder;
using test::Json;
using test::trianglePrimitive;

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. After a
// failed import the test carries on with an empty model, so callers check sizes with ASSERT or use
// at() before they index.
ImportedModel importOrFail(const GltfBuilder& gltf)
{
    auto model = test::importBuilt(gltf);
    EXPECT_TRUE(model.has_value()) << model.error().message;
    return model ? std::move(*model) : ImportedModel{};
}

// The first material group of mesh i becomes record i, and further groups are appended after the
// last mesh. A mesh index in the file thus stays valid as the index of that mesh's first record.
TEST(GltfMeshes, SplitsMeshesPerMaterialWithLaterGroupsAfterAllMeshes)
{
    GltfBuilder gltf;
    gltf.json["materials"] = Json::array({Json::object(), Json::object(), Json::object()});
    gltf.mesh("Body", {trianglePrimitive(gltf, 0), trianglePrimitive(gltf, 1)});
    gltf.mesh("Head", {trianglePrimitive(gltf, 2), trianglePrimitive(gltf), trianglePrimitive(gltf, 2)});
    // A mesh without primitives still takes up a record. Leaving it out would move the records of
    // the meshes after it.
    gltf.mesh("", Json::array());

    const ImportedModel model = importOrFail(gltf);
    ASSERT_EQ(model.meshes.size(), 5u);
    // Body uses materials 0 and 1, giving records 0 and 3. Head uses 2, none and 2, giving records
    // 1 and 4, where -1 stands for no material. The empty mesh is record 2 and is named after its
    // index.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Body", 0}, {"Head", 2}, {"Mesh 2", -1}, {"Body (1)", 1}, {"Head (1)", -1}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.meshes[i].name, expected[i].first);
        EXPECT_EQ(model.meshes[i].material, expected[i].second);
    }
    // Maps each mesh of the file to its records, in the order in which its materials first appear.
    EXPECT_EQ(model.meshGroups, (std::vector<std::vector<std::int32_t>>{{0, 3}, {1, 4}, {2}}));
    // Both primitives of material 2 went into one record, in primitive order.
    EXPECT_EQ(model.meshes[1].data.vertices.size(), 6u);
    // The second triangle's indices are shifted by the three vertices already in the record: 0, 1,
    // 2 becomes 3, 4, 5.
    EXPECT_EQ(model.meshes[1].data.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(model.meshes[2].data.vertices.empty());
    EXPECT_TRUE(model.meshes[2].data.indices.empty());
    EXPECT_TRUE(model.warnings.empty());
}

TEST(GltfMeshes, SkipsAndDropsBadPrimitivesButKeepsTheRest)
{
    GltfBuilder gltf;
    const int fourCorners = gltf.floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    Json lines = trianglePrimitive(gltf);
    // Mode 1 is LINES in glTF.
    lines["mode"] = 1;
    Json outOfRange = trianglePrimitive(gltf);
    outOfRange["indices"] = gltf.u16({0, 1, 3}); // 3 equals the vertex count
    // Seven indices make two triangles with one index left over. The leftover is cut off and the
    // primitive is kept, unlike the one with an index out of range.
    const Json sevenIndices = {{"attributes", {{"POSITION", fourCorners}}},
                               {"indices", gltf.u32({0, 1, 2, 0, 2, 3, 1})}};
    const Json noPositions = {{"attributes", {{"NORMAL", gltf.floats({0, 0, 1}, "VEC3")}}}};
    gltf.mesh("Parts", {trianglePrimitive(gltf), lines, outOfRange, sevenIndices, noPositions});

    const ImportedModel model = importOrFail(gltf);
    ASSERT_EQ(model.meshes.size(), 1u);
    const MeshData& data = model.meshes[0].data;
    // 3 vertices from the good triangle and 4 from the quad. The rejected primitives leave no
    // vertices behind, which would otherwise shift the quad's indices.
    EXPECT_EQ(data.vertices.size(), 7u);
    // The quad's first six indices 0, 1, 2, 0, 2, 3 are shifted by 3 and become 3, 4, 5, 3, 5, 6.
    EXPECT_EQ(data.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
    // Warnings follow the order of the primitives. Cutting off the seventh index is not reported.
    EXPECT_EQ(model.warnings, (std::vector<std::string>{"mesh 'Parts': skipped non-triangle primitive",
                                                        "mesh 'Parts': out-of-range index dropped primitive",
                                                        "mesh 'Parts': primitive without positions skipped"}));
    EXPECT_EQ(data.bounds.max, glm::vec3(1.0f, 1.0f, 0.0f));
}

// The cross product of two triangle edges has twice the triangle's area as its length, so adding
// up the unnormalised products weights each face by its area.
TEST(GltfMeshes, GeneratesAreaWeightedNormalsWhenTheFileHasNone)
{
    GltfBuilder gltf;
    // Triangle A (0, 1, 2) faces +Z with twice the area of triangle B (0, 3, 1),
    // which faces -Y; vertex 4 belongs to no triangle.
    const int positions = gltf.floats({0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, -1, 5, 5, 5}, "VEC3");
    gltf.mesh("Fold", {{{"attributes", {{"POSITION", positions}}}, {"indices", gltf.u16({0, 1, 2, 0, 3, 1})}}});

    const ImportedModel model = importOrFail(gltf);
    const auto& vertices = model.meshes.at(0).data.vertices;
    ASSERT_EQ(vertices.size(), 5u);
    // Triangle A gives (2,0,0) x (0,2,0) = (0,0,4) and B gives (0,0,-1) x (2,0,0) = (0,-2,0).
    // Vertices 0 and 1 belong to both, so their normal is the normalised sum.
    const glm::vec3 shared = glm::normalize(glm::vec3(0.0f, -2.0f, 4.0f));
    expectNear(vertices[0].normal, shared);
    expectNear(vertices[1].normal, shared);
    expectNear(vertices[2].normal, {0.0f, 0.0f, 1.0f});
    expectNear(vertices[3].normal, {0.0f, -1.0f, 0.0f});
    // With no triangle the sum is zero and cannot be normalised, so +Y is used instead.
    expectNear(vertices[4].normal, {0.0f, 1.0f, 0.0f});
    // Tangents were generated too, perpendicular to the normals.
    EXPECT_NEAR(glm::dot(glm::vec3(vertices[2].tangent), vertices[2].normal), 0.0f, 1e-5f);
}

// The skin array runs parallel to the vertices of a merged record. Once one primitive is skinned,
// the vertices of the unskinned ones need entries too.
TEST(GltfMeshes, PadsSkinsAndNormalisesWeights)
{
    GltfBuilder gltf;
    // Takes four joints and four weights for each of the triangle's three vertices, so 12 values
    // in each list.
    const auto skinned = [&](std::vector<std::uint16_t> joints, std::vector<float> weights) {
        Json primitive = trianglePrimitive(gltf);
        primitive["attributes"]["JOINTS_0"] = gltf.u16(joints, "VEC4");
        primitive["attributes"]["WEIGHTS_0"] = gltf.floats(weights, "VEC4");
        return primitive;
    };
    // Index 9 is beyond the three vertices, so this primitive is dropped. Its skin entries have to
    // go with its vertices, or the primitive after it would be paired with the wrong ones.
    Json dropped = skinned({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<float>(12, 0.25f));
    dropped["indices"] = gltf.u16({0, 1, 9});
    // Unskinned primitives stand both before and after the skinned one, so padding is needed at
    // the start and at the end of the array.
    gltf.mesh("Skinned",
              {trianglePrimitive(gltf),
               skinned({1, 2, 0, 0, 3, 0, 0, 0, 65535, 1, 2, 3}, {0, 0, 0, 0, 2, 2, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f}),
               dropped, trianglePrimitive(gltf)});

    const ImportedModel model = importOrFail(gltf);
    const MeshData& data = model.meshes.at(0).data;
    ASSERT_EQ(data.vertices.size(), 9u);
    ASSERT_EQ(data.skin.size(), 9u);
    // Vertices 0 to 2 and 6 to 8 come from the unskinned triangles and are bound fully to joint 0,
    // which keeps their weights summing to 1.
    for (const std::size_t unskinned : {0u, 1u, 2u, 6u, 7u, 8u}) {
        SCOPED_TRACE(unskinned);
        EXPECT_EQ(data.skin[unskinned].joints, glm::u16vec4(0, 0, 0, 0));
        EXPECT_EQ(data.skin[unskinned].weights, glm::vec4(1, 0, 0, 0));
    }
    EXPECT_EQ(data.skin[3].joints, glm::u16vec4(1, 2, 0, 0));
    // The file gives four zero weights here, which cannot be scaled to a sum of 1. The first joint
    // gets the full weight and the joints stay as given.
    EXPECT_EQ(data.skin[3].weights, glm::vec4(1, 0, 0, 0));
    // Weights 2 and 2 are divided by their sum: 2 / 4 = 0.5.
    EXPECT_EQ(data.skin[4].weights, glm::vec4(0.5f, 0.5f, 0, 0));
    // The largest 16-bit joint number comes through unchanged; it is not checked against a skin
    // here.
    EXPECT_EQ(data.skin[5].joints, glm::u16vec4(65535, 1, 2, 3));
    EXPECT_EQ(data.skin[5].weights, glm::vec4(0.25f));
}

// Interleaved data, normalised integers and a sparse accessor over zeros, read
// from a GLB in memory.
TEST(GltfMeshes, DecodesStridesNormalisedIntegersAndSparseAccessors)
{
    GltfBuilder gltf;
    // 12 + 4 + 4 = 20 bytes without padding, so the members start at 0, 12 and 16, the offsets
    // used for the accessors below. The fourth normal byte is filler that keeps the stride a
    // multiple of 4.
    struct Interleaved {
        float position[3];
        std::uint16_t uv[2];
        std::int8_t normal[4];
    };
    const Interleaved vertices[3] = {{{0, 0, 0}, {0, 65535}, {127, 0, 0, 0}},
                                     {{1, 0, 0}, {32768, 0}, {0, -128, 0, 0}},
                                     {{0, 1, 0}, {65535, 65535}, {0, 0, -127, 0}}};
    const int view = gltf.view(vertices, sizeof vertices, sizeof(Interleaved));
    // Adds an accessor over the shared view and returns its index. The accessors differ in offset
    // and format, while the stride belongs to the view.
    const auto over = [&](std::size_t offset, int componentType, const char* type, bool normalized) {
        gltf.json["accessors"].push_back({{"bufferView", view},
                                          {"byteOffset", offset},
                                          {"componentType", componentType},
                                          {"count", 3},
                                          {"type", type},
                                          {"normalized", normalized}});
        return static_cast<int>(gltf.json["accessors"].size()) - 1;
    };
    const int position = over(0, test::kFloat, "VEC3", false);
    const int uv = over(12, test::kUnsignedShort, "VEC2", true);
    const int normal = over(16, test::kByte, "VEC3", true);
    const int tangent = gltf.floats({0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1}, "VEC4");
    gltf.mesh(
        "Interleaved",
        {{{"attributes", {{"POSITION", position}, {"TEXCOORD_0", uv}, {"NORMAL", normal}, {"TANGENT", tangent}}}}});

    // The sparse accessor has no base buffer view, so its three elements start as zeros and just
    // element 1 is replaced.
    const std::uint16_t sparseIndex[1] = {1};
    const float sparseValue[3] = {5, 6, 7};
    gltf.json["accessors"].push_back(
        {{"componentType", test::kFloat},
         {"count", 3},
         {"type", "VEC3"},
         {"sparse",
          {{"count", 1},
           {"indices", {{"bufferView", gltf.view(sparseIndex, 2)}, {"componentType", test::kUnsignedShort}}},
           {"values", {{"bufferView", gltf.view(sparseValue, 12)}}}}}});
    // Refers to the accessor just added by taking the last index, so no other accessor may be
    // added in between.
    gltf.mesh("Sparse", {{{"attributes", {{"POSITION", static_cast<int>(gltf.json["accessors"].size()) - 1}}}}});

    test::TempDir dir;
    auto model = importGltf(gltf.glb(), dir / "model.glb");
    ASSERT_TRUE(model.has_value()) << model.error().message;
    const auto& interleaved = model->meshes.at(0).data.vertices;
    ASSERT_EQ(interleaved.size(), 3u);
    EXPECT_EQ(interleaved[1].position, glm::vec3(1, 0, 0));
    // 65535 maps to exactly 1, and V is taken as stored, without a flip.
    EXPECT_EQ(interleaved[0].uv, glm::vec2(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(interleaved[1].uv.x, 32768.0f / 65535.0f);
    EXPECT_EQ(interleaved[0].normal, glm::vec3(1, 0, 0));
    EXPECT_EQ(interleaved[1].normal, glm::vec3(0, -1, 0)); // -128 clamps to -1
    EXPECT_EQ(interleaved[2].normal, glm::vec3(0, 0, -1));
    EXPECT_EQ(interleaved[2].tangent, glm::vec4(0, 0, 1, -1)); // given tangents are kept

    const auto& sparse = model->meshes.at(1).data.vertices;
    ASSERT_EQ(sparse.size(), 3u);
    EXPECT_EQ(sparse[0].position, glm::vec3(0.0f));
    EXPECT_EQ(sparse[1].position, glm::vec3(5, 6, 7));
    EXPECT_EQ(sparse[2].position, glm::vec3(0.0f));
}

} // namespace
} // namespace orvane
