/*
 * Checks terrain height queries, the meshes built from height samples and for water, and the
 * lookup of the ground at a point in a scene. The query and mesh tests for terrain start from one
 * small ramp whose height inside its square is 4 + x + 3z, so expected values can be worked out by
 * hand. buildTerrainMesh is compared with the grid's own vertex and normal queries, and
 * terrainTriangles with that mesh, so sample order and index order must agree between them. The
 * ground tests fill a scene with flat terrains at different places and rotations and then query
 * it.
 */
#include <orvane/scene/TerrainGeometry.h>
#include <orvane/scene/WaterMesh.h>

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/scene/Scene.h>
#include <orvane/test/TempDir.h>

#include "terrain/HeightmapFile.h"

namespace orvane::terrain_tests {
namespace {

// A 3 × 3 grid over [-1, 1]²; sample (ix, iz) holds ix + 3 * iz.
TerrainData rampGrid()
{
    TerrainData grid;
    grid.resolution = 3;
    grid.size = 2.0f;
    grid.heights = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    return grid;
}

TEST(TerrainQueries, HeightIsBilinearInsideAndClampedOutside)
{
    // Samples lie 1 apart, from -1 to 1 on both axes. At (0, -0.5) the result is halfway between
    // samples 1 and 4, which is 2.5. Outside the square each coordinate is clamped on its own:
    // (0.5, 1e9) becomes (0.5, 1) and gives 4 + 0.5 + 3 = 7.5.
    const TerrainData grid = rampGrid();
    struct Case {
        float x;
        float z;
        float expected;
    };
    const Case cases[] = {
        {-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 4.0f},     {0.5f, 0.0f, 4.5f},  {0.0f, -0.5f, 2.5f},
        {1.0f, 1.0f, 8.0f},   {500.0f, 500.0f, 8.0f}, {-9.0f, 0.0f, 3.0f}, {0.5f, 1e9f, 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_FLOAT_EQ(grid.heightAt(c.x, c.z), c.expected);
    }
    EXPECT_EQ(grid.heightAt(1.0f, 1.0f), 8.0f); // the far corner exactly
    // NaN fails every ordered comparison, so it can slip through a clamp that is written with
    // them. Only a finite result is required here, not a particular height.
    EXPECT_TRUE(std::isfinite(grid.heightAt(std::numeric_limits<float>::quiet_NaN(), 0.0f)));
    EXPECT_EQ(grid.vertex(2, 1), glm::vec3(1.0f, 5.0f, 0.0f));
}

TEST(TerrainQueries, NormalLeansAwayFromTheSlope)
{
    TerrainData flat = rampGrid();
    flat.heights.assign(9, 2.0f);
    EXPECT_EQ(flat.normalAt(0.3f, -0.2f), glm::vec3(0.0f, 1.0f, 0.0f));

    TerrainData ramp = rampGrid();
    for (int i = 0; i < 9; ++i) {
        ramp.heights[i] = static_cast<float>(i % 3); // rises by one per metre along +X
    }
    // A slope of 1 along +X gives the direction (-1, 1, 0). Divided by its length, sqrt(2), that
    // is about (-0.7071, 0.7071, 0).
    const glm::vec3 normal = ramp.normalAt(0.0f, 0.0f);
    EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-6f);
}

// True when every triangle faces +Y (counter-clockwise seen from above).
bool facesUp(const std::vector<glm::vec3>& positions, const std::vector<std::uint32_t>& indices)
{
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        // at() throws for an index past the last vertex, so a wrong index fails the test instead
        // of reading out of bounds.
        const glm::vec3 a = positions.at(indices[i]);
        const glm::vec3 b = positions.at(indices[i + 1]);
        const glm::vec3 c = positions.at(indices[i + 2]);
        // A zero, as from a degenerate or vertical triangle, counts as a failure too.
        if (glm::cross(b - a, c - a).y <= 0.0f) {
            return false;
        }
    }
    return true;
}

std::vector<glm::vec3> positionsOf(const MeshData& mesh)
{
    std::vector<glm::vec3> positions;
    for (const Vertex& vertex : mesh.vertices) {
        positions.push_back(vertex.position);
    }
    return positions;
}

TEST(TerrainMesh, HasOneVertexPerSampleAndTwoUpFacingTrianglesPerCell)
{
    const TerrainData grid = rampGrid();
    const MeshData mesh = buildTerrainMesh(grid, 0.5f);
    // Three samples per side give 9 vertices, and 2 × 2 cells of two triangles give 4 * 6 = 24
    // indices. ASSERT ends the test here because the lines below index into the vertices.
    ASSERT_EQ(mesh.vertices.size(), 9u);
    ASSERT_EQ(mesh.indices.size(), 24u);
    EXPECT_TRUE(facesUp(positionsOf(mesh), mesh.indices));
    // Vertices follow the sample order, so sample (2, 1) is at 2 + 3 * 1 = 5. It lies at x = 1, z
    // = 0, which a tiling of 0.5 turns into (2, 0).
    EXPECT_EQ(mesh.vertices[5].position, grid.vertex(2, 1));
    EXPECT_EQ(mesh.vertices[5].uv, glm::vec2(2.0f, 0.0f)); // (x, z) / tiling
    EXPECT_EQ(mesh.vertices[5].normal, grid.normalAt(1.0f, 0.0f));
    EXPECT_EQ(mesh.bounds.min, glm::vec3(-1.0f, 0.0f, -1.0f));
    EXPECT_EQ(mesh.bounds.max, glm::vec3(1.0f, 8.0f, 1.0f));
    EXPECT_NEAR(std::abs(mesh.vertices[4].tangent.w), 1.0f, 1e-6f);

    // A tiling of zero or less is raised instead of dividing by zero.
    EXPECT_TRUE(std::isfinite(buildTerrainMesh(grid, 0.0f).vertices[0].uv.x));
}

TEST(TerrainTriangles, AppendsWorldPositionsWithOffsetIndices)
{
    const TerrainData grid = rampGrid();
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 1.0f, 0.0f));
    // Both vectors start with one element, so clearing them or numbering the new vertices from
    // zero would be noticed.
    std::vector<glm::vec3> positions{glm::vec3(0.0f)};
    std::vector<std::uint32_t> indices{0};

    terrainTriangles(grid, world, positions, indices);
    terrainTriangles(grid, glm::mat4(1.0f), positions, indices);

    ASSERT_EQ(positions.size(), 1u + 2 * 9);
    ASSERT_EQ(indices.size(), 1u + 2 * 24);
    EXPECT_EQ(positions[1 + 5], grid.vertex(2, 1) + glm::vec3(10.0f, 1.0f, 0.0f));
    EXPECT_EQ(positions[10 + 5], grid.vertex(2, 1));
    const MeshData mesh = buildTerrainMesh(grid, 1.0f);
    // The first call fills positions 1 to 9 and indices 1 to 24, the second positions 10 to 18 and
    // indices 25 to 48. Each batch is shifted by the number of positions present before its call:
    // 1, then 10.
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(indices[1 + i], mesh.indices[i] + 1);
        EXPECT_EQ(indices[25 + i], mesh.indices[i] + 10);
    }
}

TEST(WaterGrid, CountsClampAndCoverTheUnitSquare)
{
    struct Case {
        int resolution;
        std::size_t vertices;
        std::size_t indices;
    };
    // A resolution of n gives (n + 1)² vertices and 6n² indices: 256 gives 257² = 66,049 and 6 *
    // 65,536 = 393,216. Values below 1 count as 1, and 5000 is lowered to 1024.
    const Case cases[] = {
        {-3, 4, 6}, {0, 4, 6}, {1, 4, 6}, {256, 66'049, 393'216}, {5000, 1025u * 1025u, 6u * 1024u * 1024u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        const MeshData mesh = buildWaterGrid(c.resolution);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.indices.size(), c.indices);
        EXPECT_EQ(mesh.bounds.min, glm::vec3(-0.5f, 0.0f, -0.5f));
        EXPECT_EQ(mesh.bounds.max, glm::vec3(0.5f, 0.0f, 0.5f));
    }
    const MeshData small = buildWaterGrid(2);
    EXPECT_TRUE(facesUp(positionsOf(small), small.indices));
    EXPECT_EQ(small.vertices[5].position, glm::vec3(0.5f, 0.0f, 0.0f)); // row 1, column 2
    EXPECT_EQ(small.vertices[5].uv, glm::vec2(1.0f, 0.5f));
    EXPECT_EQ(small.vertices[5].normal, glm::vec3(0.0f, 1.0f, 0.0f));
}

// A flat terrain (height 0) of the given size at the given place.
Entity addFlatTerrain(Scene& scene, glm::vec3 position, glm::vec3 rotation, float size)
{
    const Entity entity = scene.createEntity("terrain");
    // The TransformComponent is fetched, not added, so createEntity must already have attached
    // one. The TerrainComponent is added below.
    auto& transform = scene.registry().get<TransformComponent>(entity);
    transform.position = position;
    transform.rotation = rotation;
    TerrainComponent terrain;
    terrain.size = size;
    terrain.height = 0.0f;
    terrain.resolution = 5;
    scene.registry().emplace<TerrainComponent>(entity, terrain);
    return entity;
}

TEST(TerrainGround, HighestCoveringTerrainWins)
{
    Scene scene("Ground");
    EXPECT_FALSE(terrainGroundAt(scene, 0.0f, 0.0f, {}));

    addFlatTerrain(scene, {0, 1, 0}, {0, 0, 0}, 100.0f);
    addFlatTerrain(scene, {20, 3, 0}, {0, 45, 0}, 10.0f); // turned square, 7.07 m to each corner
    struct Case {
        float x;
        float z;
        float expected;
    };
    // The turned square points its corners along the world axes, so (26, 0), 6 m from its centre,
    // is covered although an unturned square would end at x = 25. The point (24.5, 4.5) is 6.36 m
    // out towards a side that is only 5 m away, so the large terrain answers with 1.
    const Case cases[] = {{0, 0, 1}, {20, 0, 3}, {26, 0, 3}, {24.5f, 4.5f, 1}, {49, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        const auto hit = terrainGroundAt(scene, c.x, c.z, {});
        ASSERT_TRUE(hit);
        EXPECT_FLOAT_EQ(hit->height, c.expected);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-6f);
    }
    // The large terrain ends at x = 50. Unlike heightAt, this lookup does not clamp to the edge,
    // so there is no hit.
    EXPECT_FALSE(terrainGroundAt(scene, 51.0f, 0.0f, {}));
}

TEST(TerrainGround, NormalsAreInWorldSpaceAndTiesKeepTheFirstVisited)
{
    Scene scene("Ground");
    addFlatTerrain(scene, {0, 1, 0}, {0, 0, 0}, 100.0f);
    addFlatTerrain(scene, {80, 1, 0}, {30, 0, 0}, 10.0f);
    // Only the tilted terrain reaches x = 80, and the point is its centre, which the rotation
    // leaves at height 1. Turning (0, 1, 0) by 30 degrees about X gives (0, cos 30°, sin 30°).
    const auto tilted = terrainGroundAt(scene, 80.0f, 0.0f, {});
    ASSERT_TRUE(tilted);
    EXPECT_NEAR(tilted->height, 1.0f, 1e-5f);
    EXPECT_NEAR(tilted->normal.y, std::cos(glm::radians(30.0f)), 1e-5f);
    EXPECT_NEAR(tilted->normal.z, std::sin(glm::radians(30.0f)), 1e-5f);

    // A ramp whose centre lies exactly at the flat terrain's height: the terrain
    // visited first (the most recently added) keeps the tie.
    test::TempDir project;
    writeRedTga(project / "ramp.tga", 2, 1, {0, 255});
    const Entity ramp = addFlatTerrain(scene, {-30, 0, 0}, {0, 0, 0}, 10.0f);
    auto& terrain = scene.registry().get<TerrainComponent>(ramp);
    // The name is relative to the project folder that is passed to terrainGroundAt below.
    terrain.heightmap = "ramp.tga";
    terrain.height = 2.0f;
    terrain.resolution = 3;
    const auto tie = terrainGroundAt(scene, -30.0f, 0.0f, project.path());
    ASSERT_TRUE(tie);
    // Both terrains have height 1 here, so the height cannot show which one won. The normal can:
    // the flat terrain's would have x = 0.
    EXPECT_EQ(tie->height, 1.0f);
    EXPECT_LT(tie->normal.x, -0.1f);
}

} // namespace
} // namespace orvane::terrain_tests
