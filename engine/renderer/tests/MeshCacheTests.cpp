/*
 * Follows meshes through the cache from upload to removal: built-in shapes, meshes of model files,
 * and meshes made by a callback. The model files are written by the tests, which can then break,
 * mend and replace them. Two stores are involved: the asset library reads the files, while the
 * mesh cache keeps uploaded meshes and remembered failures, so a changed file has to be reported
 * to both. Comparing returned pointers tells a reused entry from another one, and the last test
 * compares heap use over many reloads.
 */
#include <orvane/render/MeshCache.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/Primitives.h>
#include <orvane/gpu/Device.h>
#include <orvane/render/RenderContext.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "GpuMeshUpload.h"
#include "RendererTest.h"

namespace orvane::render::test {
namespace {

// A flat grid of columns x rows quads (two triangles each) in the xz plane.
MeshData gridMesh(std::uint32_t columns, std::uint32_t rows)
{
    MeshData mesh;
    // Both loops include the end value, because n quads in a row need n + 1 vertices: a 4 x 4 grid
    // has 25 vertices and 96 indices.
    for (std::uint32_t z = 0; z <= rows; ++z) {
        for (std::uint32_t x = 0; x <= columns; ++x) {
            Vertex vertex;
            vertex.position = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
            mesh.vertices.push_back(vertex);
        }
    }
    for (std::uint32_t z = 0; z < rows; ++z) {
        for (std::uint32_t x = 0; x < columns; ++x) {
            // a and a + 1 are neighbours in one row, b and b + 1 the vertices beside them in the
            // next. With 2 columns, the quad at x = 1, z = 1 has a = 4 and b = 7. Its two
            // triangles share the edge from b to a + 1.
            const std::uint32_t a = z * (columns + 1) + x;
            const std::uint32_t b = a + columns + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

// Writes `file` (glTF) and its buffer beside it: `meshes` meshes that all use one grid.
void writeGridModel(const std::filesystem::path& file, std::uint32_t columns, std::uint32_t rows, int meshes)
{
    const MeshData grid = gridMesh(columns, rows);
    std::string bytes;
    // Only the positions are written, one after another, because the file's buffer view describes
    // them without a stride.
    for (const Vertex& vertex : grid.vertices) {
        bytes.append(reinterpret_cast<const char*>(&vertex.position), sizeof(vertex.position));
    }
    // The indices begin here, which makes this both the length of the first buffer view and the
    // offset of the second.
    const std::size_t positionBytes = bytes.size();
    bytes.append(reinterpret_cast<const char*>(grid.indices.data()), grid.indices.size() * sizeof(std::uint32_t));
    // The model's extension stays in the name, so b.gltf and b.gltf2 in one folder get separate
    // buffers, b.gltf.bin and b.gltf2.bin.
    const std::string bin = file.filename().string() + ".bin";
    orvane::test::writeFileBytes(file.parent_path() / bin, bytes);

    std::string meshList;
    std::string nodeList;
    std::string sceneNodes;
    // Node m uses mesh m, and all the meshes refer to the same two accessors, so more meshes do
    // not enlarge the buffer.
    for (int m = 0; m < meshes; ++m) {
        const char* comma = m == 0 ? "" : ",";
        meshList += fmt::format(R"({}{{"name":"Grid{}","primitives":[{{"attributes":{{"POSITION":0}},"indices":1}}]}})",
                                comma, m);
        nodeList += fmt::format(R"({}{{"mesh":{}}})", comma, m);
        sceneNodes += fmt::format("{}{}", comma, m);
    }
    // Doubled braces come out of fmt as single ones. The position bounds can be written as columns
    // and rows because the grid starts at 0 and has a spacing of 1.
    const std::string json = fmt::format(
        R"({{"asset":{{"version":"2.0"}},"scene":0,"scenes":[{{"nodes":[{}]}}],"nodes":[{}],"meshes":[{}],)"
        R"("buffers":[{{"uri":"{}","byteLength":{}}}],)"
        R"("bufferViews":[{{"buffer":0,"byteOffset":0,"byteLength":{}}},{{"buffer":0,"byteOffset":{},"byteLength":{}}}],)"
        R"("accessors":[{{"bufferView":0,"componentType":5126,"count":{},"type":"VEC3","min":[0,0,0],"max":[{},0,{}]}},)"
        R"({{"bufferView":1,"componentType":5125,"count":{},"type":"SCALAR"}}]}})",
        sceneNodes, nodeList, meshList, bin, bytes.size(), positionBytes, positionBytes, bytes.size() - positionBytes,
        grid.vertices.size(), columns, rows, grid.indices.size());
    orvane::test::writeFileBytes(file, json);
}

class MeshCacheTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        std::filesystem::create_directories(project.path() / "a");
    }

    // The canonical key of a model file, as invalidateFile takes it.
    std::string fileKey(const std::string& reference)
    {
        const Result<std::string> key = library.canonicalKey(reference + "#0");
        EXPECT_TRUE(key.has_value());
        // Cuts off the "#0" that was added for the lookup, leaving the part of the key that stands
        // for the file.
        return key ? key->substr(0, key->size() - 2) : std::string();
    }

    // As the editor does when a file changes on disk.
    void dropFile(const std::string& reference)
    {
        // The library and the renderer each keep something of the file. With only the library
        // told, the mesh cache would stay with its earlier answer, as the test of failed meshes
        // shows.
        library.invalidateFile(project.path() / reference);
        renderer->invalidateAssetFile(project.path() / reference);
    }

    // Must stay declared before library, whose initializer reads the path; members are initialized
    // in the order of their declaration.
    orvane::test::TempDir project;
    AssetLibrary library{project.path()};
};

TEST_F(MeshCacheTest, PrimitivesAreUploadedAtConstructionInTheHeaps)
{
    MeshCache& meshes = context->meshes();
    const GpuMesh& cube = meshes.primitive(MeshPrimitive::Cube);
    // Values outside the enumeration have to give the cube, not an invalid reference.
    EXPECT_EQ(&meshes.primitive(static_cast<MeshPrimitive>(7)), &cube);
    EXPECT_EQ(&meshes.primitive(static_cast<MeshPrimitive>(-1)), &cube);
    EXPECT_EQ(cube.vertexBuffer->getDesc().debugName, "Cube.vertices");
    EXPECT_EQ(cube.indexBuffer->getDesc().debugName, "Cube.indices");
    EXPECT_EQ(meshes.primitive(MeshPrimitive::Cylinder).indexBuffer->getDesc().debugName, "Cylinder.indices");
    for (const MeshPrimitive p :
         {MeshPrimitive::Cube, MeshPrimitive::Sphere, MeshPrimitive::Plane, MeshPrimitive::Cylinder}) {
        const GpuMesh& mesh = meshes.primitive(p);
        EXPECT_EQ(mesh.indexCount, makePrimitive(p).indices.size());
        EXPECT_TRUE(mesh.vertexBuffer->getDesc().isVirtual) << "placed in a heap";
        EXPECT_FALSE(mesh.skinned());
        EXPECT_TRUE(mesh.lods.empty());
    }
}

TEST_F(MeshCacheTest, ModelMeshesLoadInTheBackgroundOrBlockingAndAreKept)
{
    writeGridModel(project.path() / "a/b.gltf", 4, 4, 1);
    MeshCache& meshes = context->meshes();
    // With false the call does not wait: it starts the load and returns null. After waitIdle() the
    // same call can deliver the mesh.
    EXPECT_EQ(meshes.asset(library, "a/b.gltf#0", false), nullptr) << "still loading";
    library.waitIdle();
    const GpuMesh* mesh = meshes.asset(library, "a/b.gltf#0", false);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->indexCount, 4u * 4u * 6u);
    EXPECT_TRUE(mesh->lods.empty()) << "32 triangles get no levels of detail";
    // A mesh without levels of detail stands in for the level asked for.
    EXPECT_EQ(&mesh->level(2), mesh);
    EXPECT_EQ(meshes.asset(library, "a/b.gltf#0", true), mesh) << "the same entry, not uploaded again";
    EXPECT_EQ(meshes.asset(library, "../outside.gltf#0", true), nullptr) << "no canonical key";
}

TEST_F(MeshCacheTest, AFailedMeshIsNotAskedForAgainUntilForgottenOrInvalidated)
{
    MeshCache& meshes = context->meshes();
    const std::filesystem::path file = project.path() / "c.gltf";
    // Both helpers tell the library alone, so that what the mesh cache remembers can be seen
    // separately.
    const auto breakModel = [&] {
        orvane::test::writeFileBytes(file, "not a model");
        library.invalidateFile(file);
    };
    const auto mendModel = [&] {
        writeGridModel(file, 2, 2, 1);
        library.invalidateFile(file); // the library reads it again; the cache still remembers
    };

    breakModel();
    EXPECT_EQ(meshes.asset(library, "c.gltf#0", true), nullptr);
    mendModel();
    EXPECT_EQ(meshes.asset(library, "c.gltf#0", true), nullptr) << "the failure is remembered";
    meshes.forgetFailures();
    EXPECT_NE(meshes.asset(library, "c.gltf#0", true), nullptr);

    breakModel();
    // The one mesh counted is the one loaded after forgetFailures() above.
    EXPECT_EQ(meshes.invalidateFile(fileKey("c.gltf")), 1u);
    EXPECT_EQ(meshes.asset(library, "c.gltf#0", true), nullptr);
    mendModel();
    EXPECT_EQ(meshes.asset(library, "c.gltf#0", true), nullptr);
    // The call returns 0 but still clears the remembered failure, which is why the next request
    // succeeds.
    EXPECT_EQ(meshes.invalidateFile(fileKey("c.gltf")), 0u) << "failures are not counted";
    EXPECT_NE(meshes.asset(library, "c.gltf#0", true), nullptr);
}

TEST_F(MeshCacheTest, InvalidatingAFileDropsExactlyItsMeshes)
{
    writeGridModel(project.path() / "a/b.gltf", 2, 2, 4);
    // This name begins with the whole name of the other file, so dropping by a plain prefix would
    // take its mesh too.
    writeGridModel(project.path() / "a/b.gltf2", 2, 2, 1);
    MeshCache& meshes = context->meshes();
    ASSERT_NE(meshes.asset(library, "a/b.gltf#0", true), nullptr);
    ASSERT_NE(meshes.asset(library, "a/b.gltf#3", true), nullptr);
    EXPECT_EQ(meshes.asset(library, "a/b.gltf#9", true), nullptr) << "no such mesh: a failure";
    const GpuMesh* other = meshes.asset(library, "a/b.gltf2#0", true);
    ASSERT_NE(other, nullptr);
    const gpu::BufferHandle otherVertices = other->vertexBuffer;

    dropFile("a/b.gltf");
    // The two meshes are #0 and #3; the failed request for #9 adds nothing to the count.
    EXPECT_EQ(log.texts(LogLevel::Info, "Renderer"),
              std::vector<std::string>{
                  fmt::format("reloading {} (2 meshes, 0 textures, 0 environments)", fileKey("a/b.gltf"))});
    EXPECT_EQ(meshes.asset(library, "a/b.gltf2#0", false), other) << "a/b.gltf2 is another file";
    EXPECT_EQ(other->vertexBuffer, otherVertices);
    EXPECT_EQ(meshes.invalidateFile(fileKey("a/b.gltf")), 0u);
    EXPECT_NE(meshes.asset(library, "a/b.gltf#3", true), nullptr) << "uploaded again";
}

TEST_F(MeshCacheTest, LargeMeshesGetLevelsOfDetailAndMismatchedSkinsAreIgnored)
{
    // Together with the 100 triangles of the second mesh this brackets the limit: 300 must give
    // levels of detail, 100 must not.
    ImportedMesh large{"Tree", gridMesh(15, 10), -1}; // 300 triangles
    large.data.skin.resize(large.data.vertices.size());
    const GpuMesh tree = uploadImportedMesh(*context, large);
    ASSERT_FALSE(tree.lods.empty());
    EXPECT_LE(tree.lods.size(), 3u);
    EXPECT_TRUE(tree.skinned());
    EXPECT_EQ(tree.skinBuffer->getDesc().debugName, "Tree.skin");
    EXPECT_EQ(&tree.level(0), &tree);
    EXPECT_EQ(&tree.level(-4), &tree);
    EXPECT_EQ(&tree.level(99), &tree.lods.back()) << "past the last level: the coarsest";
    for (std::size_t i = 0; i < tree.lods.size(); ++i) {
        const GpuMesh& lod = tree.lods[i];
        // Level numbers are one ahead of the list: level 1 is lods[0], since level 0 is the full
        // mesh.
        EXPECT_EQ(&tree.level(static_cast<int>(i) + 1), &lod);
        EXPECT_EQ(lod.indexBuffer->getDesc().debugName, fmt::format("Tree.lod{}.indices", i + 1));
        // The levels share vertices and skin with the full mesh and differ in their index buffers.
        EXPECT_EQ(lod.vertexBuffer, tree.vertexBuffer);
        EXPECT_EQ(lod.skinBuffer, tree.skinBuffer);
        // Each level must be smaller than the one before it; for the first that is the full mesh.
        EXPECT_LT(lod.indexCount, (i == 0 ? tree : tree.lods[i - 1]).indexCount);
        EXPECT_EQ(lod.bounds.max, tree.bounds.max);
        EXPECT_TRUE(lod.lods.empty());
    }

    ImportedMesh small{"Bush", gridMesh(10, 5), -1}; // 100 triangles
    // The grid has 11 x 6 = 66 vertices, so 65 skin entries cannot be matched to them.
    small.data.skin.resize(small.data.vertices.size() - 1);
    const GpuMesh bush = uploadImportedMesh(*context, small);
    EXPECT_TRUE(bush.lods.empty());
    EXPECT_EQ(&bush.level(2), &bush);
    EXPECT_FALSE(bush.skinned()) << "a skin list of another length is ignored";
    EXPECT_EQ(bush.vertexBuffer->getDesc().debugName, "Bush.vertices");
}

TEST_F(MeshCacheTest, ProceduralMeshesAreMadeAgainOnlyForANewVersion)
{
    MeshCache& meshes = context->meshes();
    int builds = 0;
    bool empty = false;
    // The counter shows whether the cache called back at all, and the flag makes the callback
    // return a mesh without geometry.
    const auto build = [&] {
        ++builds;
        return empty ? MeshData{} : gridMesh(3, 3);
    };
    const GpuMesh* first = meshes.procedural("terrain:1", 1, build);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vertexBuffer->getDesc().debugName, "terrain:1.vertices");
    EXPECT_FALSE(first->vertexBuffer->getDesc().isVirtual) << "memory of its own";
    EXPECT_EQ(meshes.procedural("terrain:1", 1, build), first);
    EXPECT_EQ(builds, 1);

    empty = true;
    // Version 2 yields no geometry, so the caller gets null, but the entry of version 1 must not
    // be overwritten by it.
    EXPECT_EQ(meshes.procedural("terrain:1", 2, build), nullptr);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(meshes.procedural("terrain:1", 1, build), first) << "the old entry stays with its version";
    EXPECT_EQ(builds, 2);

    empty = false;
    const GpuMesh* second = meshes.procedural("terrain:1", 3, build);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(builds, 3);
    // The key is the exact one in use, so 0 shows that invalidation by file passes over these
    // entries; the next line confirms that the mesh is still there.
    EXPECT_EQ(meshes.invalidateFile("terrain:1"), 0u) << "procedural meshes are not files";
    EXPECT_EQ(meshes.procedural("terrain:1", 3, build), second);
}

TEST_F(MeshCacheTest, ReloadingAModelGivesItsHeapSpaceBack)
{
    // 148 x 148 vertices of 48 bytes: a little over 1 MiB of vertices.
    writeGridModel(project.path() / "big.gltf", 147, 147, 1);
    MeshCache& meshes = context->meshes();
    ASSERT_NE(meshes.asset(library, "big.gltf#0", true), nullptr);
    ASSERT_EQ(context->heaps().size(), 1u);
    // The reference value includes the built-in shapes, which are placed in the same heap and stay
    // there through the reloads.
    const std::uint64_t afterFirstLoad = context->heaps()[0].used();
    // Vertices alone take 148 x 148 x 48 = 1051392 bytes per load, so 200 loads that gave nothing
    // back would add over 200 MiB.
    for (int reload = 0; reload < 200; ++reload) {
        dropFile("big.gltf");
        ASSERT_NE(meshes.asset(library, "big.gltf#0", true), nullptr) << "reload " << reload;
    }
    EXPECT_EQ(context->heaps().size(), 1u);
    EXPECT_EQ(context->heaps()[0].heap->getDesc().debugName, "MeshHeap");
    // Exact equality, so even one small block left behind by a reload fails the test.
    EXPECT_EQ(context->heaps()[0].used(), afterFirstLoad);
}

} // namespace
} // namespace orvane::render::test
