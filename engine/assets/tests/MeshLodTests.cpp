/*
 * Tests mesh simplification that produces only a new index list: vertices that share a grid cell
 * merge onto one of the existing vertices, and the vertex array stays as it is.
 * simplifyByClustering makes one such list for a cell size given as a fraction, and buildLods uses
 * growing fractions to get a chain of coarser lists. expectValidLevels ties the two together by
 * running simplifyByClustering again with the fraction stored in each level.
 */
#include <orvane/assets/MeshLod.h>
#include <orvane/assets/Primitives.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using Indices = std::vector<std::uint32_t>;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Vertex vertexAt(glm::vec3 position, glm::vec3 normal = {0, 0, 1})
{
    Vertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    return vertex;
}

// Three vertices far apart (never merged at small fractions) and a fourth
// right next to the first.
MeshData fourPoints(glm::vec3 firstNormal, glm::vec3 neighbourNormal)
{
    MeshData mesh;
    // The points span one unit in x and z. At the fraction of 0.01 used below, the gap of 0.001 is
    // small against a cell, while the other points are a whole unit away.
    mesh.vertices = {vertexAt({0, 0, 0}, firstNormal), vertexAt({0.001f, 0, 0}, neighbourNormal), vertexAt({1, 0, 0}),
                     vertexAt({0, 0, 1})};
    return mesh;
}

TEST(SimplifyByClustering, EdgeCases)
{
    struct Case {
        std::string name;
        MeshData mesh;
        float fraction;
        Indices expected;
    };
    const MeshData grid = makePlane(1.0f, 8);
    std::vector<Case> cases;
    cases.push_back({"zero fraction", grid, 0.0f, grid.indices});
    cases.push_back({"negative fraction", grid, -0.5f, grid.indices});
    cases.push_back({"NaN fraction", grid, kNan, grid.indices});
    cases.push_back({"tiny fraction keeps every triangle", grid, 1e-30f, grid.indices});
    // One cell holds everything and the normals all agree, so each triangle ends up with three
    // equal corners and is dropped.
    cases.push_back({"infinite fraction collapses the flat grid", grid, kInf, {}});

    MeshData noVertices = grid;
    noVertices.vertices.clear();
    cases.push_back({"empty vertex list", noVertices, 0.5f, grid.indices});

    MeshData twoIndices = grid;
    twoIndices.indices = {0, 1};
    cases.push_back({"fewer than three indices", twoIndices, 0.5f, {0, 1}});
    cases.push_back({"empty mesh", MeshData{}, 0.5f, {}});

    MeshData onePosition = grid;
    for (Vertex& vertex : onePosition.vertices) {
        // No extent is left to derive a cell size from; the input comes back as it is instead of
        // collapsing to nothing.
        vertex.position = glm::vec3(2.0f);
    }
    cases.push_back({"all vertices at one position", onePosition, 0.5f, grid.indices});

    MeshData badIndex = grid;
    // The vertex count is the first invalid index. A single one stops the simplification: the
    // whole list comes back as it was, the bad index included.
    badIndex.indices.back() = static_cast<std::uint32_t>(grid.vertices.size());
    cases.push_back({"index past the vertices", badIndex, 0.5f, badIndex.indices});

    MeshData trailingBadIndex = fourPoints({0, 0, 1}, {0, 0, 1});
    // 99 is past the four vertices but belongs to no whole triangle, so the list is still
    // simplified and the leftover dropped. A list of only two indices, by contrast, comes back
    // unchanged above.
    trailingBadIndex.indices = {0, 2, 3, 99};
    cases.push_back({"trailing index is ignored", trailingBadIndex, 0.01f, {0, 2, 3}});

    MeshData twice = fourPoints({0, 0, 1}, {0, 0, 1});
    twice.indices = {0, 2, 3, 2, 3, 0, 3, 0, 2};
    cases.push_back({"same winding listed in every rotation occurs once", twice, 0.01f, {0, 2, 3}});

    MeshData bothWindings = fourPoints({0, 0, 1}, {0, 0, 1});
    bothWindings.indices = {2, 3, 0, 0, 3, 2};
    cases.push_back({"each winding is kept, in input order", bothWindings, 0.01f, {2, 3, 0, 0, 3, 2}});

    MeshData opposite = fourPoints({0, 1, 0}, {0, -1, 0});
    // Merging vertex 1 into vertex 0 would turn the second triangle into a copy of the first and
    // remove it, joining two sides that face apart.
    opposite.indices = {0, 2, 3, 1, 2, 3};
    cases.push_back({"opposite normals in one cell stay apart", opposite, 0.01f, {0, 2, 3, 1, 2, 3}});

    // (0.6, 0.8, 0) leans most towards +Y, as (0, 1, 0) does. Vertex 1 becomes 0, so 1, 2, 3 turns
    // into 0, 2, 3, and the repeat is dropped.
    MeshData sameClass = fourPoints({0, 1, 0}, glm::normalize(glm::vec3(0.6f, 0.8f, 0.0f)));
    sameClass.indices = {0, 2, 3, 1, 2, 3};
    cases.push_back({"same dominant axis in one cell merges onto the earlier vertex", sameClass, 0.01f, {0, 2, 3}});

    cases.push_back({"cube in one cell: every face collapses", makeCube(1.0f), 1.0f, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simplifyByClustering(c.mesh, c.fraction), c.expected);
    }
}

TEST(SimplifyByClustering, NonFinitePositionsStayInsideTheVertexArray)
{
    for (const float bad : {kInf, -kInf, kNan}) {
        SCOPED_TRACE(bad);
        MeshData mesh = makePlane(1.0f, 8);
        // One such coordinate can spoil the bounds and the cell numbers. The test asks only for
        // whole triangles with valid indices, not for a particular result.
        mesh.vertices[10].position.x = bad;
        for (const float fraction : {1e-30f, 0.01f, 0.5f}) {
            const Indices result = simplifyByClustering(mesh, fraction);
            EXPECT_EQ(result.size() % 3, 0u);
            for (const std::uint32_t index : result) {
                ASSERT_LT(index, mesh.vertices.size());
            }
        }
    }
}

// Clustering may fold a few triangles, but the surface as a whole keeps facing
// outwards: the signed volume it encloses stays close to the sphere's.
TEST(SimplifyByClustering, KeepsWindingOnASphere)
{
    const MeshData sphere = makeUvSphere(1.0f, 64, 32);
    const float sphereVolume = 4.0f / 3.0f * std::numbers::pi_v<float>;
    for (const float fraction : {0.02f, 0.05f, 0.2f}) {
        SCOPED_TRACE(fraction);
        const Indices result = simplifyByClustering(sphere, fraction);
        ASSERT_EQ(result.size() % 3, 0u);
        EXPECT_LT(result.size(), sphere.indices.size());
        float volume = 0.0f;
        for (std::size_t k = 0; k < result.size(); k += 3) {
            const glm::vec3 p0 = sphere.vertices[result[k]].position;
            const glm::vec3 p1 = sphere.vertices[result[k + 1]].position;
            const glm::vec3 p2 = sphere.vertices[result[k + 2]].position;
            // Signed volume of the tetrahedron between the origin and the triangle. Triangles
            // wound to face outwards add to the sum and inward ones subtract, so a wholly reversed
            // sphere would give about -4.19 instead of 4.19.
            volume += glm::dot(p0, glm::cross(p1, p2)) / 6.0f;
        }
        EXPECT_NEAR(volume, sphereVolume, 0.2f * sphereVolume);
    }
}

// Expects each level to hold whole triangles, at least 8 of them and at most 60 % of the level
// before: 1000 triangles allow 600, then 360. The fractions must grow strictly, starting above 0.
void expectValidLevels(const MeshData& mesh, const std::vector<MeshLod>& levels)
{
    std::size_t previous = mesh.indices.size() / 3;
    float previousFraction = 0.0f;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        const MeshLod& level = levels[i];
        ASSERT_EQ(level.indices.size() % 3, 0u);
        const std::size_t triangles = level.indices.size() / 3;
        EXPECT_GE(triangles, 8u);
        EXPECT_LE(static_cast<double>(triangles), 0.6 * static_cast<double>(previous));
        EXPECT_GT(level.cellFraction, previousFraction);
        EXPECT_EQ(level.indices, simplifyByClustering(mesh, level.cellFraction));
        for (const std::uint32_t index : level.indices) {
            ASSERT_LT(index, mesh.vertices.size());
        }
        previous = triangles;
        previousFraction = level.cellFraction;
    }
}

TEST(BuildLods, LevelLimitsOnALargeSphere)
{
    const MeshData sphere = makeUvSphere(1.0f, 256, 128);
    struct Case {
        std::int32_t maxLevels;
        std::size_t expectedLevels;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLevels);
        const std::vector<MeshLod> levels = buildLods(sphere, c.maxLevels, 256);
        EXPECT_EQ(levels.size(), c.expectedLevels);
        expectValidLevels(sphere, levels);
    }
    const std::vector<MeshLod> first = buildLods(sphere, 1, 256);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].cellFraction, 1.0f / 128.0f);

    // Without a level limit the attempts run out or the levels get too small.
    const std::vector<MeshLod> unlimited = buildLods(sphere, 100, 256);
    EXPECT_GT(unlimited.size(), 3u);
    // From the sphere's 65024 triangles the 60 % rule alone would allow 17 levels before they fall
    // below 8, so 12 is the tighter bound.
    EXPECT_LE(unlimited.size(), 12u);
    expectValidLevels(sphere, unlimited);
}

TEST(BuildLods, MinimumSizeAndUnusableMeshes)
{
    MeshData small = makePlane(1.0f, 16); // 512 triangles
    // 255 triangles are one short of the minimum of 256 and give no levels; a minimum of 255 is
    // met exactly. The minimum applies to the source mesh, since its levels hold at most 153
    // triangles.
    small.indices.resize(255 * 3);
    EXPECT_TRUE(buildLods(small, 3, 256).empty());
    const std::vector<MeshLod> atMinimum = buildLods(small, 3, 255);
    EXPECT_FALSE(atMinimum.empty());
    expectValidLevels(small, atMinimum);

    EXPECT_TRUE(buildLods(MeshData{}, 3, 0).empty());

    MeshData badIndex = makeUvSphere(1.0f, 64, 32);
    badIndex.indices[7] = 1u << 30;
    EXPECT_TRUE(buildLods(badIndex, 3, 256).empty());
}

} // namespace
} // namespace orvane
