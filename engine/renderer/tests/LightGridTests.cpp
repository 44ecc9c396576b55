/*
 * Checks buildLightGrid(), which assigns lights to screen tiles, by reading back its packed array.
 * That array starts with an offset and a count per tile, at 2t and 2t + 1 for tile t, and the
 * light indices follow. tileLights() extracts one tile's list and expectPacked() checks the layout
 * as a whole. The tests cover the tile counts, the tiles a single light reaches, and the lists of
 * tiles that several lights share.
 */
#include <orvane/render/LightGrid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace orvane::render {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr float kNear = 0.1f;

// The renderer's camera: reversed, infinite depth, y flipped, 90 degrees vertically.
glm::mat4 reversedInfiniteProjection(float aspect)
{
    glm::mat4 p(0.0f);
    p[0][0] = 1.0f / aspect;
    // At 90 degrees the half-height of the view equals the depth, so 1 unit at depth 9 covers 1/9
    // of it. The minus sign puts positive y in the upper rows.
    p[1][1] = -1.0f;
    // Clip w becomes -z, the distance ahead of the camera, and clip z is the constant kNear. Depth
    // is therefore kNear / distance: 1 at the near plane and falling towards 0.
    p[2][3] = -1.0f;
    p[3][2] = kNear;
    return p;
}

GpuLight pointLight(glm::vec3 position, float range)
{
    GpuLight light;
    light.positionRange = glm::vec4(position, range);
    light.directionType.w = 1.0f;
    return light;
}

std::vector<std::uint32_t> tileLights(const LightGrid& grid, std::uint32_t x, std::uint32_t y)
{
    // Tiles are stored row by row: with 60 columns, tile (30, 17) is t = 1050, so its offset is at
    // 2100 and its count at 2101.
    const std::size_t t = static_cast<std::size_t>(y) * grid.tilesX + x;
    const auto first = grid.data.begin() + grid.data[2 * t];
    return {first, first + grid.data[2 * t + 1]};
}

// The header's offsets pack the lists back to back from 2T, and `data` ends with the last.
void expectPacked(const LightGrid& grid)
{
    const std::size_t tiles = static_cast<std::size_t>(grid.tilesX) * grid.tilesY;
    std::size_t offset = 2 * tiles;
    for (std::size_t t = 0; t < tiles; ++t) {
        // A gap or an overlap shows at the first tile whose offset is off. ASSERT_EQ leaves only
        // this helper, so the calling test goes on after a failure.
        ASSERT_EQ(grid.data[2 * t], offset) << "tile " << t;
        offset += grid.data[2 * t + 1];
    }
    EXPECT_EQ(grid.data.size(), offset);
}

TEST(LightGrid, TileCountsFollowTheImageAndTheTileSize)
{
    struct Case {
        const char* name;
        std::uint32_t width, height, tileSize;
        std::uint32_t tilesX, tilesY, effectiveTileSize;
    };
    // Counts round up, so 1080 / 32 = 33.75 gives 34 rows, and an empty side still gets one tile.
    const Case cases[] = {
        {"full HD at 32", 1920, 1080, 32, 60, 34, 32},
        {"one pixel over a tile", 33, 32, 32, 2, 1, 32},
        {"empty image", 0, 0, 32, 1, 1, 32},
        {"zero width only", 0, 64, 32, 1, 2, 32},
        {"tile size 0 taken as 1", 10, 7, 0, 10, 7, 1},
        {"tile larger than the image", 5, 5, 64, 1, 1, 64},
    };
    const glm::mat4 projection = reversedInfiniteProjection(16.0f / 9.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LightGrid grid = buildLightGrid({}, glm::mat4(1.0f), projection, c.width, c.height, c.tileSize);
        EXPECT_EQ(grid.tilesX, c.tilesX);
        EXPECT_EQ(grid.tilesY, c.tilesY);
        EXPECT_EQ(grid.tileSize, c.effectiveTileSize);
        // No lights: exactly the header, every tile empty at offset 2T.
        const std::size_t headerSize = 2 * static_cast<std::size_t>(c.tilesX) * c.tilesY;
        ASSERT_EQ(grid.data.size(), headerSize);
        for (std::size_t t = 0; t < headerSize / 2; ++t) {
            EXPECT_EQ(grid.data[2 * t], headerSize);
            EXPECT_EQ(grid.data[2 * t + 1], 0u);
        }
    }
    // 60 x 34 tiles make 2040, with two numbers each.
    EXPECT_EQ(buildLightGrid({}, glm::mat4(1.0f), projection, 1920, 1080, 32).data.size(), 4080u);
}

TEST(LightGrid, EachLightLandsInItsTilesOrInNone)
{
    // Camera at z = 10 looking at the origin, so positions pass through the view matrix.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = reversedInfiniteProjection(static_cast<float>(kWidth) / kHeight);
    const std::uint32_t tilesX = 60;
    const std::uint32_t tilesY = 34;
    struct Case {
        const char* name;
        GpuLight light;
        std::uint32_t x0, y0, x1, y1; // expected inclusive tiles; x0 > x1 for none
    };
    // Expected tiles come from the projected cube around the light. For the first case, 900 / 32 =
    // 28.1 and 1020 / 32 = 31.9 give columns 28 to 31, and 480 / 32 = 15 and 600 / 32 = 18.75 give
    // rows 15 to 18. The light at z = 8.95 reaches z = 9.95, only 0.05 from the camera and so
    // inside the near distance of 0.1, and must get the whole image.
    const Case cases[] = {
        // Cube corners at depth 9 reach 1/9 of the half-height: pixels 900..1020, 480..600.
        {"small light ahead", pointLight({0, 0, 0}, 1.0f), 28, 15, 31, 18},
        {"range 0", pointLight({0, 0, 0}, 0.0f), 1, 1, 0, 0},
        {"negative range", pointLight({0, 0, 0}, -2.0f), 1, 1, 0, 0},
        {"wholly behind the camera", pointLight({0, 0, 20}, 5.0f), 1, 1, 0, 0},
        {"containing the camera", pointLight({0, 0, 9}, 5.0f), 0, 0, tilesX - 1, tilesY - 1},
        {"reaching past the near plane", pointLight({0, 0, 8.95f}, 1.0f), 0, 0, tilesX - 1, tilesY - 1},
        {"wholly left of the image", pointLight({-100, 0, 0}, 1.0f), 1, 1, 0, 0},
        {"wholly above the image", pointLight({0, 100, 0}, 1.0f), 1, 1, 0, 0},
        {"wholly right of the image", pointLight({100, 0, 0}, 1.0f), 1, 1, 0, 0},
        // Over the right edge: clamped to the last column, never beyond.
        {"over the right edge", pointLight({17.5f, 0, 0}, 1.0f), 55, 15, tilesX - 1, 18},
        // Above the centre: the top rows (row 0 at the top of the image).
        {"over the top edge", pointLight({0, 10, 0}, 1.0f), 28, 0, 31, 3},
        {"not a number", pointLight({std::nanf(""), 0, 0}, 1.0f), 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid holds one light, so the only index that can appear is 0.
        const LightGrid grid = buildLightGrid({c.light}, view, projection, kWidth, kHeight, 32);
        ASSERT_EQ(grid.tilesX, tilesX);
        ASSERT_EQ(grid.tilesY, tilesY);
        expectPacked(grid);
        for (std::uint32_t y = 0; y < tilesY; ++y) {
            for (std::uint32_t x = 0; x < tilesX; ++x) {
                // Every tile is compared, so a light that spills out of its rectangle fails just
                // like one that misses a tile.
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(tileLights(grid, x, y), inside ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{})
                    << "tile " << x << ", " << y;
            }
        }
    }
}

TEST(LightGrid, TilesListTheirLightsInIncreasingOrder)
{
    const glm::mat4 projection = reversedInfiniteProjection(static_cast<float>(kWidth) / kHeight);
    // Lights 0, 2 and 4 cover the centre, light 1 is behind the camera, light 3 lights
    // everything; light 5 sits left of the centre only.
    const std::vector<GpuLight> lights = {
        pointLight({0, 0, -10}, 1.0f), pointLight({0, 0, 10}, 1.0f), pointLight({0, 0, -20}, 3.0f),
        pointLight({0, 0, 0}, 1.0f),   pointLight({0, 0, -5}, 0.5f), pointLight({-8, 0, -10}, 1.0f),
    };
    // The identity view puts the camera at the origin looking along -z, so light 3 contains it and
    // belongs to all tiles.
    const LightGrid grid = buildLightGrid(lights, glm::mat4(1.0f), projection, kWidth, kHeight, 32);
    expectPacked(grid);
    // Tile (30, 17) starts at pixel (960, 544), beside the image centre. Light 5 ends near pixel
    // 616, in column 19, and must be absent.
    EXPECT_EQ(tileLights(grid, 30, 17), (std::vector<std::uint32_t>{0, 2, 3, 4}));
    EXPECT_EQ(tileLights(grid, 0, 0), (std::vector<std::uint32_t>{3}));
    const std::size_t tiles = static_cast<std::size_t>(grid.tilesX) * grid.tilesY;
    bool lightFiveSeen = false;
    for (std::size_t t = 0; t < tiles; ++t) {
        const auto first = grid.data.begin() + grid.data[2 * t];
        const std::vector<std::uint32_t> list(first, first + grid.data[2 * t + 1]);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        // In a sorted list equal neighbours would mean that a light is listed twice.
        EXPECT_TRUE(std::adjacent_find(list.begin(), list.end()) == list.end());
        EXPECT_EQ(std::count(list.begin(), list.end(), 1u), 0);
        lightFiveSeen = lightFiveSeen || std::count(list.begin(), list.end(), 5u) == 1;
    }
    EXPECT_TRUE(lightFiveSeen);
}

} // namespace
} // namespace orvane::render
