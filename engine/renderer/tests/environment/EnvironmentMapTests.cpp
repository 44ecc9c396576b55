/*
 * Checks the path from an equirectangular HDR image to the data that image-based lighting needs: a
 * halving pyramid of the image, six blurred levels, and nine spherical harmonic coefficients for
 * irradiance. The inputs are synthetic skies built from a function of the texel position, so the
 * expected light can be worked out by hand. `equirectDirection` ties texel positions to directions
 * in the skies as well as in the checks, which is why its layout is pinned down first. The last
 * tests cover the conversion to half floats and the complete route from a file on disk.
 */
#include <orvane/render/EnvironmentMap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include <orvane/assets/Image.h>
#include <orvane/core/JobSystem.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "HdrTestFiles.h"
#include "environment/EnvironmentPreparation.h"
#include "environment/EnvironmentPyramid.h"

namespace orvane::render::test {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// Gathers the sizes into one vector, so that a single comparison checks the number of levels,
// their order and their dimensions.
std::vector<Size> levelSizes(const EnvironmentMap& map)
{
    std::vector<Size> sizes;
    for (const EnvironmentMap::Level& level : map.levels) {
        sizes.emplace_back(level.width, level.height);
    }
    return sizes;
}

const glm::vec3 kAxes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

TEST(EnvironmentPrefilter, EquirectDirectionFollowsTheLatitudeLongitudeLayout)
{
    struct Case {
        float u, v;
        glm::vec3 direction;
    };
    // v runs from straight up at 0 to straight down at 1, and at a pole u has no influence, hence
    // the arbitrary 0.3. The centre looks along -Z, and u 0 and 1 meet at +Z. In the last case u
    // is 45 degrees past -Z towards +X and v is 45 degrees above the horizon, so y is 0.7071 and x
    // and -z are 0.7071 * 0.7071 = 0.5.
    const Case cases[] = {
        {0.5f, 0.0f, {0, 1, 0}},   {0.3f, 1.0f, {0, -1, 0}},
        {0.5f, 0.5f, {0, 0, -1}},  {0.75f, 0.5f, {1, 0, 0}},
        {0.25f, 0.5f, {-1, 0, 0}}, {0.0f, 0.5f, {0, 0, 1}},
        {1.0f, 0.5f, {0, 0, 1}},   {0.625f, 0.25f, {0.5f, 0.70710677f, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v);
        const glm::vec3 d = equirectDirection(c.u, c.v);
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-5f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-5f);
    }
}

// A uniform environment stays uniform under every blur and lights every normal alike.
TEST(EnvironmentPrefilter, UniformWhiteSkyOfTheLargestCommonSize)
{
    const HdrImage image = makeHdrImage(4096, 2048, uniformColour(glm::vec3(1.0f)));
    const EnvironmentPyramid pyramid(image, JobSystem::global());
    // Ten halvings take 4096x2048 down to 4x2, which with the full size makes 11 levels.
    ASSERT_EQ(pyramid.size(), 11u);
    EXPECT_EQ(pyramid.level(10).width, 4u);
    EXPECT_EQ(pyramid.level(10).height, 2u);
    // The base is the level that prefiltering starts from, here 4096 halved three times.
    // Irradiance is taken from a smaller level, two halvings further down.
    EXPECT_EQ(pyramid.level(pyramid.baseIndex()).width, 512u);
    EXPECT_EQ(pyramid.level(pyramid.irradianceIndex()).width, 128u);
    EXPECT_EQ(pyramid.level(pyramid.irradianceIndex()).height, 64u);

    const EnvironmentMap map = prefilterEnvironment(image);
    EXPECT_EQ(levelSizes(map), (std::vector<Size>{{512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}}));
    for (std::size_t i = 0; i < map.levels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        // The smallest and largest channel value bound every texel of the level, so two checks
        // cover it completely.
        const auto [low, high] = std::minmax_element(map.levels[i].rgb.begin(), map.levels[i].rgb.end());
        EXPECT_NEAR(*low, 1.0f, 1e-4f);
        EXPECT_NEAR(*high, 1.0f, 1e-4f);
    }
    // 3.5449 is 2 * sqrt(pi): the constant basis function 1 / (2 * sqrt(pi)) integrated over the 4
    // * pi of the sphere with radiance 1. The stored coefficients are thus projected radiance; the
    // cosine weighting and the division by pi show up only in the result of `evaluateIrradiance`,
    // which is 1 here.
    EXPECT_NEAR(map.irradiance[0].r, 3.5449f, 2e-3f);
    EXPECT_NEAR(map.irradiance[0].b, 3.5449f, 2e-3f);
    // The higher basis functions integrate to zero over the sphere, so a uniform sky must leave
    // these coefficients empty.
    for (std::size_t k = 1; k < 9; ++k) {
        SCOPED_TRACE(testing::Message() << "coefficient " << k);
        EXPECT_NEAR(glm::length(map.irradiance[k]), 0.0f, 1e-3f);
    }
    for (const glm::vec3& normal : kAxes) {
        EXPECT_NEAR(evaluateIrradiance(map.irradiance, normal).g, 1.0f, 1e-3f);
    }
}

// A sky lit on one side only: the irradiance over pi at a normal n is (1 + cos) / 2
// of the angle between n and the lit side's axis, which the first two bands hold
// exactly. A swapped or mirrored axis lands the light on the wrong side.
TEST(EnvironmentPrefilter, IrradianceOfAHalfLitSkyFacesTheLitSide)
{
    struct Case {
        const char* name;
        glm::vec3 axis;
    };
    const Case cases[] = {{"+Y", {0, 1, 0}}, {"+X", {1, 0, 0}}, {"-Z", {0, 0, -1}}};
    constexpr std::uint32_t kWidth = 256;
    constexpr std::uint32_t kHeight = 128;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HdrImage image = makeHdrImage(kWidth, kHeight, [&](std::uint32_t x, std::uint32_t y) {
            // Half a texel is added to sample at texel centres; without it the sky would be
            // shifted by half a texel against the directions it stands for.
            const glm::vec3 d = equirectDirection((x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
            return glm::dot(d, c.axis) > 0.0f ? glm::vec3(2.0f, 1.0f, 0.5f) : glm::vec3(0.0f);
        });
        const EnvironmentMap map = prefilterEnvironment(image);
        for (const glm::vec3& normal : kAxes) {
            // For the +Y sky this gives 1 at +Y, 0 at -Y and 0.5 at the four sideways normals, so
            // red is expected at 2, 0 and 1. The tolerances below are 2 percent of each channel's
            // full value.
            const float expected = (1.0f + glm::dot(normal, c.axis)) / 2.0f;
            const glm::vec3 irradiance = evaluateIrradiance(map.irradiance, normal);
            EXPECT_NEAR(irradiance.r, 2.0f * expected, 0.04f) << normal.x << " " << normal.y << " " << normal.z;
            EXPECT_NEAR(irradiance.b, 0.5f * expected, 0.01f);
        }
    }
}

// One bright patch along +X on a dim sky: every blurred level keeps its brightest
// texel where +X is and spreads it wider, so the peak sinks level by level while the
// light stays.
TEST(EnvironmentPrefilter, BlurredLevelsKeepABrightSpotInPlaceAndWidenIt)
{
    constexpr std::uint32_t kWidth = 256;
    constexpr std::uint32_t kHeight = 128;
    const HdrImage image = makeHdrImage(kWidth, kHeight, [](std::uint32_t x, std::uint32_t y) {
        const glm::vec3 d = equirectDirection((x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
        // A dot product above 0.97 selects a cone of about 14 degrees around +X, a thousand times
        // brighter than the rest.
        return glm::vec3(glm::dot(d, glm::vec3(1, 0, 0)) > 0.97f ? 100.0f : 0.1f);
    });
    const EnvironmentMap map = prefilterEnvironment(image);
    ASSERT_EQ(map.levels.size(), 6u);
    EXPECT_EQ(map.levels[0].rgb, image.pixels) << "a base of at most 512 texels is the image itself";
    // Larger than any possible peak, so level 1 passes the first comparison and the later levels
    // are measured against the one before.
    float previousPeak = 1e9f;
    for (std::size_t i = 1; i < map.levels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        const EnvironmentMap::Level& level = map.levels[i];
        const auto texelDirection = [&](std::size_t t) {
            return equirectDirection((static_cast<float>(t % level.width) + 0.5f) / level.width,
                                     (static_cast<float>(t / level.width) + 0.5f) / level.height);
        };
        // Texel index, not float index. The strict comparison below keeps the first of several
        // equally bright texels.
        std::size_t brightest = 0;
        float nearestX = -1.0f; // of the texel looking closest to +X
        for (std::size_t t = 0; t < level.rgb.size() / 3; ++t) {
            if (level.rgb[t * 3] > level.rgb[brightest * 3]) {
                brightest = t;
            }
            nearestX = std::max(nearestX, texelDirection(t).x);
        }
        // +X lies at u 0.75, v 0.5, which is a corner between texels at these even sizes, so four
        // texels are equally near to it. Comparing the x of the directions accepts whichever of
        // them is brightest, where comparing indices would not.
        EXPECT_NEAR(texelDirection(brightest).x, nearestX, 1e-4f) << "the brightest texel looks along +X";
        const float peak = level.rgb[brightest * 3];
        EXPECT_LT(peak, previousPeak);
        EXPECT_GT(peak, 1.0f);
        previousPeak = peak;
    }
}

TEST(EnvironmentPrefilter, SmallAndOddSizes)
{
    struct Case {
        std::uint32_t width, height;
        std::size_t pyramidLevels;
        Size base;
        Size irradianceSource;
        std::vector<Size> levels;
    };
    // Sizes are halved rounding down and never fall below 1, and there are six blurred levels even
    // when the sizes repeat. 1000x3 is wider than 512, so its base is the next level, 500x1; the
    // pyramid ends there, so irradiance has to use that level too although it is wider than 128.
    const Case cases[] = {
        {4, 2, 1, {4, 2}, {4, 2}, {{4, 2}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {512, 256, 8, {512, 256}, {128, 64}, {{512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}}},
        {1000, 3, 2, {500, 1}, {500, 1}, {{500, 1}, {250, 1}, {125, 1}, {62, 1}, {31, 1}, {15, 1}}},
        {1, 1, 1, {1, 1}, {1, 1}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const HdrImage image = makeHdrImage(c.width, c.height, uniformColour({0.5f, 0.25f, 2.0f}));
        const EnvironmentPyramid pyramid(image, JobSystem::global());
        EXPECT_EQ(pyramid.size(), c.pyramidLevels);
        const EnvironmentLevelView& base = pyramid.level(pyramid.baseIndex());
        EXPECT_EQ(Size(base.width, base.height), c.base);
        const EnvironmentLevelView& source = pyramid.level(pyramid.irradianceIndex());
        EXPECT_EQ(Size(source.width, source.height), c.irradianceSource);
        const EnvironmentMap map = prefilterEnvironment(image);
        EXPECT_EQ(levelSizes(map), c.levels);
        for (const EnvironmentMap::Level& level : map.levels) {
            // Fatal, because `back()` on an empty vector would be undefined. The last float is the
            // blue of the last texel, hence 2.0.
            ASSERT_EQ(level.rgb.size(), std::size_t{level.width} * level.height * 3);
            EXPECT_NEAR(level.rgb.back(), 2.0f, 1e-4f);
        }
    }
}

TEST(EnvironmentPrefilter, ImagesWithoutTexelsGiveAnEmptyMap)
{
    HdrImage empty;
    EXPECT_TRUE(prefilterEnvironment(empty).levels.empty());
    HdrImage shortOfPixels = makeHdrImage(8, 4, uniformColour(glm::vec3(1.0f)));
    // Takes away one texel of three floats: 93 remain where 8x4 needs 96.
    shortOfPixels.pixels.resize(shortOfPixels.pixels.size() - 3);
    EXPECT_TRUE(prefilterEnvironment(shortOfPixels).levels.empty());
    HdrImage negative = makeHdrImage(8, 4, uniformColour(glm::vec3(1.0f)));
    // The 96 floats stay in place, so the negative width is the only thing wrong with this image.
    negative.width = -8;
    EXPECT_TRUE(prefilterEnvironment(negative).levels.empty());
}

TEST(EnvironmentPreparation, HalfFloatsAreLimitedAboveAndCarryOpaqueAlpha)
{
    // Two texels. 65504 is the largest finite half float and still comes out as 60000, so the
    // limit lies below what the format could hold; the negative value passes through unchanged.
    const std::vector<float> rgb{1.0f, 70000.0f, -2.0f, 60000.0f, 65504.0f, 0.0f};
    const std::vector<std::uint16_t> halves = toHalfRgba(rgb.data(), 2);
    const std::vector<std::uint16_t> expected{
        glm::packHalf1x16(1.0f),     glm::packHalf1x16(60000.0f), glm::packHalf1x16(-2.0f), glm::packHalf1x16(1.0f),
        glm::packHalf1x16(60000.0f), glm::packHalf1x16(60000.0f), glm::packHalf1x16(0.0f),  glm::packHalf1x16(1.0f)};
    EXPECT_EQ(halves, expected);
}

TEST(EnvironmentPreparation, ReadsPrefiltersAndConvertsAFile)
{
    orvane::test::TempDir folder;
    const std::filesystem::path sky = folder.path() / "sky.hdr";
    writeHdrFile(sky, 64, 32, [](std::uint32_t x, std::uint32_t y) {
        // In the shared-exponent file the 1.0 channels of this texel truncate to 0 beside 70000,
        // while red is stored as 136 * 512 = 69632, still above the 60000 limit.
        return x == 0 && y == 0 ? glm::vec3(70000.0f, 1.0f, 1.0f) : glm::vec3(1.0f);
    });
    const auto prepared = prepareEnvironment(sky, JobSystem::global());
    ASSERT_EQ(prepared->error, "");
    EXPECT_EQ(prepared->skyWidth, 64u);
    EXPECT_EQ(prepared->skyHeight, 32u);
    ASSERT_EQ(prepared->skyPixels.size(), 64u * 32u * 4u);
    // Four halves per texel: index 0 is the limited red of the first texel, 3 its added alpha and
    // 4 the red of the second texel.
    EXPECT_EQ(prepared->skyPixels[0], glm::packHalf1x16(60000.0f));
    EXPECT_EQ(prepared->skyPixels[3], glm::packHalf1x16(1.0f));
    EXPECT_EQ(prepared->skyPixels[4], glm::packHalf1x16(1.0f));
    ASSERT_EQ(prepared->specularLevels.size(), 6u);
    // Five halvings from 64x32 lead to 2x1.
    EXPECT_EQ(prepared->specularSizes.back(), Size(2, 1));
    EXPECT_EQ(prepared->specularLevels.back().size(), 2u * 1u * 4u);
    // Close to the 3.5449 of a uniform white sky, since only one texel next to the pole differs.
    EXPECT_GT(prepared->irradiance[0].g, 3.0f);

    // Reuses the same path, so the second read has to go by the new contents. Failures are
    // reported in `error` of the returned result.
    orvane::test::writeFileBytes(sky, "not an image");
    EXPECT_NE(prepareEnvironment(sky, JobSystem::global())->error.find("not a Radiance HDR image"), std::string::npos);
    EXPECT_NE(prepareEnvironment(folder.path() / "missing.hdr", JobSystem::global())->error, "");
}

} // namespace
} // namespace orvane::render::test
