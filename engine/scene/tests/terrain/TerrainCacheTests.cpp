/*
 * Checks how terrain height grids are built, keyed and cached. terrainData returns the cached grid
 * for a component and project folder if there is one; otherwise it samples the heightmap, or
 * generated noise when no heightmap is usable, and shares the result. terrainKey gives the number
 * that changes with those inputs. The cache outlives each test, and comparing grid pointers is how
 * the tests tell a cached grid from a rebuilt one.
 */
#include <orvane/scene/TerrainData.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <latch>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "terrain/HeightmapFile.h"

namespace orvane::terrain_tests {
namespace {

// A small terrain whose key no other test uses, so the shared cache never hands
// out a grid another test built.
TerrainComponent freshTerrain()
{
    static std::atomic<std::int32_t> nextSeed{1'000'000};
    TerrainComponent terrain;
    terrain.resolution = 9;
    terrain.size = 16.0f;
    terrain.seed = nextSeed++;
    return terrain;
}

// Resolution is held to 2 to 1025 and size to at least 0.01. NaN is a case of its own: it fails
// every ordered comparison, so an ordinary clamp would let it through, but here it must become the
// minimum too.
TEST(TerrainGrid, ClampsResolutionAndSize)
{
    struct Case {
        std::int32_t resolution;
        float size;
        std::int32_t expectedResolution;
        float expectedSize;
    };
    const Case cases[] = {
        {1, 10.0f, 2, 10.0f},
        {-7, 10.0f, 2, 10.0f},
        {64, 0.0f, 64, 0.01f},
        {5000, -3.0f, 1025, 0.01f},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<float>::quiet_NaN(), 1025, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        TerrainComponent terrain = freshTerrain();
        terrain.resolution = c.resolution;
        terrain.size = c.size;
        const auto grid = terrainData(terrain, {});
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->resolution, c.expectedResolution);
        EXPECT_FLOAT_EQ(grid->size, c.expectedSize);
        EXPECT_EQ(grid->heights.size(), std::size_t(c.expectedResolution) * std::size_t(c.expectedResolution));
    }
}

// Neither an empty heightmap name nor an empty project path counts as a failure: both give hills
// and log nothing.
TEST(TerrainGrid, HillsComeFromTheNoiseWithoutAMessage)
{
    test::TempDir project;
    test::LogCapture log;
    TerrainComponent terrain = freshTerrain();
    terrain.size = 100.0f;
    terrain.hillSize = 25.0f;
    terrain.height = 10.0f;
    terrain.resolution = 3;

    const auto withoutMap = terrainData(terrain, project.path());
    terrain.heightmap = "Content/hills.png";
    const auto withoutProject = terrainData(terrain, {});

    // Sample (ix, iz) is noise at ((u - 0.5) * size / hillSize, (v - 0.5) * size / hillSize).
    EXPECT_FLOAT_EQ(withoutMap->heights[0], hillNoise(-2.0f, -2.0f, terrain.seed) * 10.0f);
    // Index 5 is row 1, column 2 of 3, so u = 1 and v = 0.5. With size / hillSize = 100 / 25 = 4,
    // the noise is read at (2, 0).
    EXPECT_FLOAT_EQ(withoutMap->heights[5], hillNoise(2.0f, 0.0f, terrain.seed) * 10.0f);
    EXPECT_EQ(withoutProject->heights, withoutMap->heights);
    EXPECT_EQ(log.messages().size(), 0u);
}

TEST(HillNoise, StaysBelowOneAndRepeatsForEqualInputs)
{
    float lowest = 1.0f;
    float highest = 0.0f;
    int differentFromOtherSeed = 0;
    for (int i = -100; i < 100; ++i) {
        for (int j = -100; j < 100; ++j) {
            const float x = static_cast<float>(i) * 0.37f;
            const float z = static_cast<float>(j) * 0.53f;
            const float value = hillNoise(x, z, 7);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
            EXPECT_EQ(value, hillNoise(x, z, 7));
            differentFromOtherSeed += value != hillNoise(x, z, 8) ? 1 : 0;
        }
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest - lowest, 0.3f); // hills, not a plane
    // The loops take 200 * 200 = 40,000 samples, so fewer than 1000 may coincide between the two
    // seeds.
    EXPECT_GT(differentFromOtherSeed, 39'000);

    const float inf = std::numeric_limits<float>::infinity();
    // Converting a float that is out of range, infinite or NaN to an integer is undefined in C++,
    // so such coordinates need handling of their own. A NaN result would fail both checks below.
    for (const float far : {1e30f, -1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(far);
        const float value = hillNoise(far, 3.0f, -5);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
    }
}

// Red is divided by 255 and multiplied by the height: 51 / 255 * 10 = 2 and 102 / 255 * 10 = 4.
// Four different corners reveal a flipped or transposed image.
TEST(TerrainGrid, HeightmapRedChannelMapsRowsToZAndColumnsToX)
{
    test::TempDir project;
    writeRedTga(project / "Content/map.tga", 2, 2, {0, 51, 102, 255});
    TerrainComponent terrain = freshTerrain();
    terrain.heightmap = "Content/map.tga";
    terrain.resolution = 3;
    terrain.height = 10.0f;

    const auto grid = terrainData(terrain, project.path());
    // Corners: image row 0 at -Z, column 0 at -X; the middle blends all four.
    EXPECT_FLOAT_EQ(grid->heights[0], 0.0f);
    EXPECT_FLOAT_EQ(grid->heights[2], 2.0f);
    EXPECT_FLOAT_EQ(grid->heights[6], 4.0f);
    EXPECT_FLOAT_EQ(grid->heights[8], 10.0f);
    EXPECT_NEAR(grid->heights[4], (0.0f + 2.0f + 4.0f + 10.0f) / 4.0f, 1e-5f);
}

// A single pixel has no neighbour to blend with, so each sample gets 51 / 255 * 5 = 1.
TEST(TerrainGrid, OnePixelHeightmapGivesAFlatTerrain)
{
    test::TempDir project;
    writeRedTga(project / "flat.tga", 1, 1, {51});
    TerrainComponent terrain = freshTerrain();
    terrain.heightmap = "flat.tga";
    terrain.height = 5.0f;

    const auto grid = terrainData(terrain, project.path());
    for (const float height : grid->heights) {
        EXPECT_FLOAT_EQ(height, 1.0f);
    }
}

TEST(TerrainGrid, UnusableHeightmapsWarnOncePerKeyAndFallBackToHills)
{
    test::TempDir project;
    test::TempDir elsewhere;
    // This image exists, so the last two references are refused for leading outside the project,
    // not for naming a missing file.
    writeRedTga(elsewhere / "outside.tga", 1, 1, {255});
    std::filesystem::create_directories(project / "Content");
    const std::string climbing = "../" + elsewhere.path().filename().string() + "/outside.tga";
    const std::string absolute = (elsewhere / "outside.tga").string();
    const std::string references[] = {"Content/missing.png", "Content", climbing, absolute};
    for (const std::string& reference : references) {
        SCOPED_TRACE(reference);
        test::LogCapture log;
        TerrainComponent terrain = freshTerrain();
        // Copied before the heightmap is set, so it has the same seed and builds the very hills
        // the fallback must match.
        const TerrainComponent hills = terrain;
        terrain.heightmap = reference;

        const auto first = terrainData(terrain, project.path());
        // The fallback grid is cached like any other, so the second request returns it without a
        // second warning.
        const auto second = terrainData(terrain, project.path());
        EXPECT_EQ(first, second);
        EXPECT_EQ(first->heights, terrainData(hills, project.path())->heights);
        ASSERT_EQ(log.count(LogLevel::Warn, "Terrain"), 1u);
        EXPECT_NE(log.messages()[0].text.find(reference), std::string::npos);
        EXPECT_NE(log.messages()[0].text.find("using generated hills"), std::string::npos);
    }
}

// The key takes in the state of the heightmap file, not just its name, so hills cached while the
// file was missing do not hide the image once it exists.
TEST(TerrainGrid, CreatingOrTouchingTheHeightmapChangesTheKey)
{
    test::TempDir project;
    test::LogCapture log;
    TerrainComponent terrain = freshTerrain();
    terrain.heightmap = "Content/map.tga";
    terrain.height = 1.0f;

    const std::uint64_t missingKey = terrainKey(terrain, project.path());
    const auto hills = terrainData(terrain, project.path());
    EXPECT_EQ(log.count(LogLevel::Warn, "Terrain"), 1u);

    writeRedTga(project / "Content/map.tga", 1, 1, {255});
    const std::uint64_t createdKey = terrainKey(terrain, project.path());
    EXPECT_NE(createdKey, missingKey);
    const auto fromImage = terrainData(terrain, project.path());
    EXPECT_FLOAT_EQ(fromImage->heights[0], 1.0f);
    EXPECT_EQ(log.count(LogLevel::Warn, "Terrain"), 1u);

    const auto file = project / "Content/map.tga";
    // The time is set directly, since a quick rewrite could fall within the file clock's
    // resolution and leave it unchanged.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_NE(terrainKey(terrain, project.path()), createdKey);
    EXPECT_NE(terrainKey(terrain, project.path() / "other"), createdKey);
}

TEST(TerrainGrid, AppearanceFieldsShareOneGridAndShapeFieldsDoNot)
{
    const TerrainComponent base = freshTerrain();
    const auto shared = terrainData(base, {});

    TerrainComponent looks = base;
    looks.grassColor = {1, 0, 0};
    looks.rockColor = {0, 0, 1};
    looks.texture = "Content/rock.png";
    looks.textureTiling = 17.0f;
    EXPECT_EQ(terrainKey(looks, {}), terrainKey(base, {}));
    EXPECT_EQ(terrainData(looks, {}), shared);

    // Applies one edit to a copy of base, so each key differs from the base key through a single
    // field.
    const auto changed = [&base](auto change) {
        TerrainComponent terrain = base;
        change(terrain);
        return terrainKey(terrain, {});
    };
    EXPECT_NE(changed([](TerrainComponent& t) { t.size += 1.0f; }), terrainKey(base, {}));
    EXPECT_NE(changed([](TerrainComponent& t) { t.height += 1.0f; }), terrainKey(base, {}));
    // Both values clamp to 1025 and would build equal grids, yet the keys differ: the key uses the
    // resolution as given.
    EXPECT_NE(changed([](TerrainComponent& t) { t.resolution = 5000; }),
              changed([](TerrainComponent& t) { t.resolution = 6000; }));
    EXPECT_NE(changed([](TerrainComponent& t) { t.seed += 1; }), terrainKey(base, {}));
    EXPECT_NE(changed([](TerrainComponent& t) { t.hillSize += 1.0f; }), terrainKey(base, {}));
    EXPECT_NE(changed([](TerrainComponent& t) { t.heightmap = "a.png"; }), terrainKey(base, {}));
}

TEST(TerrainCache, EmptiesWholeWhenFullAndEarlierGridsStayUsable)
{
    const TerrainComponent first = freshTerrain();
    const auto kept = terrainData(first, {});
    const std::vector<float> keptHeights = kept->heights;
    EXPECT_EQ(terrainData(first, {}), kept);

    // However full the cache was, one of these inserts finds it full and empties it.
    TerrainComponent last;
    std::shared_ptr<const TerrainData> lastGrid;
    // The cache already holds first. With a capacity of 4, for example, at most three inserts fill
    // it and the next one empties it, so first is gone and last is still there.
    for (std::size_t i = 0; i < kTerrainCacheCapacity; ++i) {
        last = freshTerrain();
        lastGrid = terrainData(last, {});
    }
    EXPECT_EQ(terrainData(last, {}), lastGrid);

    const auto rebuilt = terrainData(first, {});
    // kept still owns the old grid, so the new one cannot reuse its address and a rebuild is bound
    // to show as a different pointer.
    EXPECT_NE(rebuilt, kept);
    EXPECT_EQ(rebuilt->heights, keptHeights);
    EXPECT_EQ(kept->heights, keptHeights);
}

TEST(TerrainCache, ConcurrentRequestsForOneKeyShareOneGrid)
{
    TerrainComponent terrain = freshTerrain();
    // 257 * 257 = 66,049 samples make the build slower, so the threads' requests are more likely
    // to overlap.
    terrain.resolution = 257;
    constexpr int kThreads = 8;
    // Sized up front, so each thread writes its own element and needs no lock.
    std::vector<std::shared_ptr<const TerrainData>> grids(kThreads);
    std::latch start(kThreads);
    {
        // The threads join when this block ends, so all results are written before they are
        // compared.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                grids[i] = terrainData(terrain, {});
            });
        }
    }
    for (const auto& grid : grids) {
        EXPECT_EQ(grid, grids[0]);
    }
    EXPECT_EQ(terrainData(terrain, {}), grids[0]);
}

} // namespace
} // namespace orvane::terrain_tests
