// Real models from the shared test data: every one imports without error and
// with the counts its file declares.

#include <orvane/assets/GltfImport.h>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "gltf/GltfTestFiles.h"

namespace orvane {
namespace {

// Fixture for tests on sample files from disk. SetUp finds the folder before each test body runs,
// and load() depends on it.
class GltfSampleModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = test::sampleModelFolder();
        if (folder_.empty() || !std::filesystem::is_directory(folder_)) {
            // A skip in SetUp also keeps the test body from running, so a machine without the data
            // reports skipped tests, not failures.
            GTEST_SKIP() << "glTF sample models not found: set ORVANE_TESTDATA_DIR (CMake cache variable) to the "
                            "shared test data folder";
        }
    }

    // Each sample lies in a folder of its own name, for example Box/Box.gltf. A failed import is
    // recorded as a test failure and gives an empty model, so callers guard their element access
    // with at() or an ASSERT on the size.
    ImportedModel load(const std::string& name)
    {
        auto model = importGltf(folder_ / name / (name + ".gltf"));
        EXPECT_TRUE(model.has_value()) << model.error().message;
        return model ? std::move(*model) : ImportedModel{};
    }

    std::filesystem::path folder_;
};

TEST_F(GltfSampleModels, ImportWithTheCountsTheirFilesDeclare)
{
    // The rows below are filled in by position, so the order of these members must match the
    // columns.
    struct Sample {
        const char* name;
        std::size_t meshes, materials, nodes, skins, animations, images;
    };
    // BoxAnimated, for example, has 2 meshes, 2 materials, 4 nodes, no skin, 1 animation and no
    // image. The mesh column is compared with the imported records, and a mesh with several
    // materials would make more than one of those.
    const Sample samples[] = {
        {"AnimatedTriangle", 1, 0, 1, 0, 1, 0},
        {"Box", 1, 1, 2, 0, 0, 0},
        {"BoxAnimated", 2, 2, 4, 0, 1, 0},
        {"BoxTextured", 1, 1, 3, 0, 0, 1},
        {"BoxVertexColors", 1, 1, 4, 0, 0, 0},
        {"Cameras", 1, 0, 3, 0, 0, 0},
        {"RiggedSimple", 1, 1, 5, 1, 1, 0},
        {"SimpleMeshes", 1, 0, 2, 0, 0, 0},
        {"SimpleSkin", 1, 0, 3, 1, 1, 0},
        {"SimpleSparseAccessor", 1, 0, 1, 0, 0, 0},
        {"TextureCoordinateTest", 5, 5, 5, 0, 0, 1},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        const ImportedModel model = load(sample.name);
        EXPECT_EQ(model.meshes.size(), sample.meshes);
        EXPECT_EQ(model.materials.size(), sample.materials);
        EXPECT_EQ(model.nodes.size(), sample.nodes);
        EXPECT_EQ(model.skins.size(), sample.skins);
        EXPECT_EQ(model.animations.size(), sample.animations);
        EXPECT_EQ(model.images.size(), sample.images);
        // The streamed message is evaluated only when the check fails, so front() is not reached
        // on an empty list.
        EXPECT_TRUE(model.warnings.empty()) << model.warnings.front();
        for (const ImportedMesh& mesh : model.meshes) {
            EXPECT_FALSE(mesh.data.indices.empty());
            // The indices form whole triangles.
            EXPECT_EQ(mesh.data.indices.size() % 3, 0u);
        }
    }
}

TEST_F(GltfSampleModels, KeepEmbeddedImagesEncoded)
{
    const ImportedModel model = load("BoxTextured");
    ASSERT_EQ(model.images.size(), 1u);
    const auto& bytes = model.images[0].bytes;
    ASSERT_GT(bytes.size(), 8u);
    // A PNG starts with the byte 0x89 followed by these three letters. Finding them shows that the
    // image was not decoded to pixels.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    EXPECT_EQ(model.images[0].mimeType, ""); // the file gives none
    EXPECT_EQ(model.materials.at(0).baseColorTexture, 0);
}

TEST_F(GltfSampleModels, ApplySparseValuesOverTheirBaseView)
{
    const ImportedModel model = load("SimpleSparseAccessor");
    const auto& vertices = model.meshes.at(0).data.vertices;
    ASSERT_EQ(vertices.size(), 14u);
    // Vertices 8, 10 and 12 are the ones the sparse data moves.
    EXPECT_EQ(vertices[8].position, glm::vec3(1, 2, 0));
    EXPECT_EQ(vertices[10].position, glm::vec3(3, 3, 0));
    EXPECT_EQ(vertices[12].position, glm::vec3(5, 4, 0));
    // The height of 4 is that of moved vertex 12, while x = 6 belongs to none of the three. The
    // bounds have to take in both the base data and the replacements.
    EXPECT_EQ(model.bounds.max, glm::vec3(6, 4, 0));
}

TEST_F(GltfSampleModels, ReadSkinsAndTheirAnimation)
{
    const ImportedModel model = load("RiggedSimple");
    const ImportedSkin& skin = model.skins.at(0);
    EXPECT_EQ(skin.name, "Armature");
    ASSERT_EQ(skin.joints.size(), 2u);
    ASSERT_EQ(skin.inverseBindMatrices.size(), 2u);
    for (const std::int32_t joint : skin.joints) {
        // Joints are indices into model.nodes, and -1 marks one outside the scene. That has to be
        // ruled out before the cast, which would turn it into a huge index.
        ASSERT_GE(joint, 0);
        EXPECT_TRUE(model.nodes[static_cast<std::size_t>(joint)].name.starts_with("Bone"));
    }
    const MeshData& data = model.meshes.at(0).data;
    ASSERT_EQ(data.skin.size(), data.vertices.size());
    for (const SkinVertex& vertex : data.skin) {
        EXPECT_NEAR(vertex.weights.x + vertex.weights.y + vertex.weights.z + vertex.weights.w, 1.0f, 1e-5f);
        // A vertex's joint numbers index the skin's joint list, not the nodes.
        EXPECT_LT(vertex.joints.x, skin.joints.size());
    }
    const ImportedAnimation& animation = model.animations.at(0);
    ASSERT_EQ(animation.channels.size(), 3u);
    EXPECT_GT(animation.duration, 0.0f);
    for (const AnimationChannel& channel : animation.channels) {
        // One value per key, which does not hold for cubic splines: those store three.
        EXPECT_EQ(channel.values.size(), channel.times.size());
    }
}

TEST_F(GltfSampleModels, PlaceInstancedMeshesInTheBounds)
{
    // One triangle, placed twice: at the origin and one unit along X.
    const ImportedModel model = load("SimpleMeshes");
    // The triangle covers 0 to 1 in X and Y. The copy one unit along X stretches the maximum to 2,
    // so the bounds come from placed nodes and not from the mesh alone.
    EXPECT_EQ(model.bounds.min, glm::vec3(0, 0, 0));
    EXPECT_EQ(model.bounds.max, glm::vec3(2, 1, 0));
    const ImportedModel animated = load("AnimatedTriangle");
    EXPECT_FLOAT_EQ(animated.animations.at(0).duration, 1.0f);
    EXPECT_EQ(animated.animations.at(0).channels.at(0).path, AnimationChannel::Path::Rotation);
    EXPECT_EQ(animated.animations.at(0).channels.at(0).times.size(), 5u);
}

} // namespace
} // namespace orvane
