/*
 * Checks how ModelSurfaceCache turns a key of the form "file#mesh index" into an alpha cut-off and
 * a double-sided flag, and how long it keeps the answer. The tests write small glTF files into a
 * temporary project, read them through an AssetLibrary and ask the cache for surfaces. Keys that
 * cannot be resolved yield the default surface, cut-off 0 and single-sided, and that answer is
 * cached like a real one. Passing a different library to get() drops what was cached.
 */
#include "scene/ModelSurfaceCache.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::render {
namespace {

// A glTF file of three meshes over one triangle: mesh 0 with a masked, textured
// material (cut-off 0.3), mesh 1 with a material that is double-sided as given,
// mesh 2 without material.
void writeSurfaceModel(const std::filesystem::path& file, bool doubleSided)
{
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint32_t indices[] = {0, 1, 2};
    // The buffer is 9 floats (36 bytes) followed by 3 indices (12 bytes). The byteLength of 48 and
    // the view offsets 0 and 36 in the JSON below must change along with these arrays.
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof(positions));
    bytes.append(reinterpret_cast<const char*>(indices), sizeof(indices));
    // Named after the model file, so m.gltf and later.gltf in the same folder do not share or
    // overwrite a buffer.
    const std::string bin = file.filename().string() + ".bin";
    orvane::test::writeFileBytes(file.parent_path() / bin, bytes);
    const std::string primitive = R"("attributes":{"POSITION":0},"indices":1)";
    // Doubled braces are literal JSON braces for fmt, while {0}, {1} and {2} take the primitive,
    // the flag and the buffer name. missing.png is never written, and mesh 0 must still give its
    // cut-off of 0.3.
    orvane::test::writeFileBytes(
        file,
        fmt::format(
            R"({{"asset":{{"version":"2.0"}},"scene":0,"scenes":[{{"nodes":[0,1,2]}}],)"
            R"("nodes":[{{"mesh":0}},{{"mesh":1}},{{"mesh":2}}],)"
            R"("meshes":[{{"primitives":[{{{0},"material":0}}]}},{{"primitives":[{{{0},"material":1}}]}},)"
            R"({{"primitives":[{{{0}}}]}}],)"
            R"("materials":[{{"alphaMode":"MASK","alphaCutoff":0.3,"pbrMetallicRoughness":{{"baseColorTexture":{{"index":0}}}}}},)"
            R"({{"doubleSided":{1}}}],)"
            R"("textures":[{{"source":0}}],"images":[{{"uri":"missing.png"}}],)"
            R"("buffers":[{{"uri":"{2}","byteLength":48}}],)"
            R"("bufferViews":[{{"buffer":0,"byteOffset":0,"byteLength":36}},{{"buffer":0,"byteOffset":36,"byteLength":12}}],)"
            R"("accessors":[{{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}},)"
            R"({{"bufferView":1,"componentType":5125,"count":3,"type":"SCALAR"}}]}})",
            primitive, doubleSided ? "true" : "false", bin));
}

class ModelSurfaceCacheTest : public ::testing::Test {
protected:
    void SetUp() override { writeSurfaceModel(project.path() / "m.gltf", true); }

    // The library is built from the project's path, so project has to be declared before it. SetUp
    // runs after both exist and writes the model before the first lookup.
    orvane::test::TempDir project;
    AssetLibrary library{project.path()};
    ModelSurfaceCache cache;
};

TEST_F(ModelSurfaceCacheTest, SurfacesComeFromTheMeshMaterialAndEveryFailureIsTheDefault)
{
    const struct Case {
        const char* key;
        float alphaCutoff;
        bool doubleSided;
    } cases[] = {
        {"m.gltf#0", 0.3f, false},      {"m.gltf#1", 0.0f, true},
        {"m.gltf#2", 0.0f, false}, // no material
        {"m.gltf", 0.0f, false}, // no mesh index
        {"m.gltf#-1", 0.0f, false},     {"m.gltf#9", 0.0f, false},
        {"absent.gltf#0", 0.0f, false}, {"../outside.gltf#0", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ModelSurface surface = cache.get(library, c.key);
        EXPECT_FLOAT_EQ(surface.alphaCutoff, c.alphaCutoff);
        EXPECT_EQ(surface.doubleSided, c.doubleSided);
    }
}

TEST_F(ModelSurfaceCacheTest, EachKeyIsReadOnceUntilAnotherLibraryComes)
{
    // These two lookups fill the cache with one real surface and one failure, which the rest of
    // the test tries to make stale.
    ASSERT_TRUE(cache.get(library, "m.gltf#1").doubleSided);
    EXPECT_FALSE(cache.get(library, "later.gltf#1").doubleSided) << "no such file yet";

    // The files change and the library reads them afresh, but the cache does not ask again.
    writeSurfaceModel(project.path() / "m.gltf", false);
    writeSurfaceModel(project.path() / "later.gltf", true);
    library.invalidateFile(project.path() / "m.gltf");
    library.forgetFailures();
    // Shows that the library itself now sees the rewritten file, so the old value returned by the
    // next lookup can come from nowhere but the cache.
    const auto reread = library.model(project.path() / "m.gltf");
    ASSERT_TRUE(reread.has_value());
    ASSERT_FALSE((*reread)->materials[1].doubleSided);
    EXPECT_TRUE(cache.get(library, "m.gltf#1").doubleSided);
    EXPECT_FALSE(cache.get(library, "later.gltf#1").doubleSided) << "the failure is cached as the default";

    // Opened on the same folder, so the changed answers are due to the new library and not to a
    // different project.
    AssetLibrary other(project.path());
    EXPECT_FALSE(cache.get(other, "m.gltf#1").doubleSided) << "another library empties the cache";
    EXPECT_TRUE(cache.get(other, "later.gltf#1").doubleSided);
}

} // namespace
} // namespace orvane::render
