/*
 * Checks the sun's four shadow cascades from split distances to shader constants. The camera's
 * range is first cut into splits, then a stable orthographic box is fitted around the view for
 * each split, and the fits are written into the frame constants with their texel sizes and fade.
 * The helpers give a fixed camera and sun and express a fit's offset in texels, which shows
 * whether the projection moves in whole texels as the camera moves. Tile layout and the conditions
 * for running sun shadows are tested on their own.
 */
#include "shadows/SunCascades.h"

#include <array>
#include <cmath>
#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

constexpr unsigned kTile = 1024;

// A camera at `position` looking down world -Z, tilted down a little.
CameraView cameraAt(const glm::vec3& position)
{
    glm::mat4 world = glm::translate(glm::mat4(1.0f), position);
    world = glm::rotate(world, glm::radians(-20.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    return makeCameraView(world, 60.0f, 0.1f, 16.0f / 9.0f);
}

glm::vec3 sunDirection()
{
    return glm::normalize(glm::vec3(0.4f, -1.0f, 0.3f));
}

// The light's right axis as the fit's look-at builds it.
glm::vec3 lightRight(const glm::vec3& direction)
{
    // This matches the fit only while the sun is not nearly vertical. The test sun has a y of
    // about -0.89, so world Y is still the up vector.
    return glm::normalize(glm::cross(direction, glm::vec3(0.0f, 1.0f, 0.0f)));
}

// Clip-space x of the world origin, in texels of a kTile-texel tile.
float originTexelX(const ShadowFit& fit)
{
    // Column 3 holds the translation, which is where the origin lands since w is 1 in an
    // orthographic projection. Clip space is 2 wide and covers `kTile` texels, hence the factor of
    // one half.
    return fit.viewProjection[3][0] * static_cast<float>(kTile) * 0.5f;
}

struct SplitCase {
    float near;
    float far;
    float lambda;
    std::array<float, 4> expected;
};

TEST(SunCascadesTest, SplitsBlendLinearAndLogarithmicWithinClampedInputs)
{
    // In the halfway case the first linear split is 1 + 9999 / 4 = 2500.75 and the logarithmic one
    // is 10, whose mean is 1255.375. In the raised-near case 0.16 / 0.01 = 16, so each split is
    // twice the one before.
    const SplitCase cases[] = {
        {1.0f, 101.0f, 0.0f, {26.0f, 51.0f, 76.0f, 101.0f}}, // linear: quarters of the range
        {1.0f, 10000.0f, 1.0f, {10.0f, 100.0f, 1000.0f, 10000.0f}}, // logarithmic
        {1.0f, 10000.0f, 0.5f, {1255.375f, 2550.25f, 4250.125f, 10000.0f}}, // halfway
        {1.0f, 101.0f, -3.0f, {26.0f, 51.0f, 76.0f, 101.0f}}, // lambda clamped to 0
        {1.0f, 10000.0f, 7.0f, {10.0f, 100.0f, 1000.0f, 10000.0f}}, // lambda clamped to 1
        {0.0f, 0.16f, 1.0f, {0.02f, 0.04f, 0.08f, 0.16f}}, // near raised to 0.01
        {5.0f, 3.0f, 0.0f, {6.25f, 7.5f, 8.75f, 10.0f}}, // far raised to twice the near
    };
    for (const SplitCase& c : cases) {
        const std::array<float, 4> splits = cascadeSplits(c.near, c.far, c.lambda);
        for (int i = 0; i < 4; ++i) {
            // The tolerance scales with the expected value, because the splits range from 0.02 to
            // 10000.
            EXPECT_NEAR(splits[i], c.expected[i], c.expected[i] * 1e-5f)
                << "near " << c.near << " far " << c.far << " lambda " << c.lambda << " split " << i;
        }
        EXPECT_EQ(splits[3], c.expected[3]) << "the last split is the far distance exactly";
    }
}

TEST(SunCascadesTest, FitCoversTheFrustumSliceInsideTheLightsDepthRange)
{
    const CameraView view = cameraAt({3.0f, 5.0f, 12.0f});
    const std::array<float, 4> splits = cascadeSplits(view.nearPlane, 50.0f, 0.8f);
    // The inverse of the view matrix takes points from camera space to world space.
    const glm::mat4 camera = glm::inverse(view.view);
    float previousRadius = 0.0f;
    for (const float splitFar : splits) {
        // The fit is given the far split but no near one, so each box covers the view from the
        // camera's near plane onwards. That is why the radius must grow from one split to the
        // next.
        const ShadowFit fit = fitSunShadow(view, sunDirection(), splitFar, kTile);
        EXPECT_EQ(fit.radius * 16.0f, std::round(fit.radius * 16.0f)) << "radius moves in 1/16 steps";
        EXPECT_GT(fit.radius, previousRadius);
        previousRadius = fit.radius;
        const float t = std::tan(view.fovY * 0.5f);
        for (const float d : {view.nearPlane, splitFar}) {
            for (const float sx : {-1.0f, 1.0f}) {
                for (const float sy : {-1.0f, 1.0f}) {
                    // A corner of the slice at distance d in camera space, where forward is -Z.
                    // The half-height there is d times the tangent of half the vertical field of
                    // view, and the aspect ratio widens it for x.
                    const glm::vec4 local(sx * d * t * view.aspect, sy * d * t, -d, 1.0f);
                    const glm::vec4 clip = fit.viewProjection * (camera * local);
                    EXPECT_LE(std::abs(clip.x), 1.0f);
                    EXPECT_LE(std::abs(clip.y), 1.0f);
                    EXPECT_GT(clip.z, 0.0f);
                    EXPECT_LT(clip.z, 1.0f);
                    // A w of 1 confirms the projection is orthographic, so the checks above need
                    // no divide.
                    EXPECT_FLOAT_EQ(clip.w, 1.0f);
                }
            }
        }
    }
}

TEST(SunCascadesTest, ProjectionMovesOnlyInWholeTexels)
{
    const glm::vec3 start(3.0f, 5.0f, 12.0f);
    const glm::vec3 right = lightRight(sunDirection());
    const ShadowFit base = fitSunShadow(cameraAt(start), sunDirection(), 20.0f, kTile);
    // The box is two radii wide and spread over `kTile` texels, which gives the world size of one
    // texel.
    const float texel = base.radius * 2.0f / static_cast<float>(kTile);

    // The world origin always lands on a whole texel.
    EXPECT_NEAR(originTexelX(base), std::round(originTexelX(base)), 1e-3f);
    const float baseY = base.viewProjection[3][1] * static_cast<float>(kTile) * 0.5f;
    EXPECT_NEAR(baseY, std::round(baseY), 1e-3f);

    // Exactly one texel sideways moves the projection by one texel and nothing else.
    const ShadowFit moved = fitSunShadow(cameraAt(start + right * texel), sunDirection(), 20.0f, kTile);
    EXPECT_EQ(moved.radius, base.radius);
    // The camera moves right, so the fixed world origin moves left in the tile, by -1 texel.
    EXPECT_NEAR(originTexelX(moved) - originTexelX(base), -1.0f, 1e-3f);
    // The first three columns hold the rotation and scale. They must not change with the camera
    // position, or shadow edges would shimmer as it moves.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) {
            EXPECT_NEAR(moved.viewProjection[column][row], base.viewProjection[column][row], 1e-6f);
        }
    }

    // Tenths of a texel: the snapped position changes at most once over one texel, and
    // then by one whole texel; in between the projection stays put.
    std::set<long> positions;
    // The last step is nine tenths of a texel, so at most one rounding boundary can be crossed.
    for (int step = 0; step <= 9; ++step) {
        const glm::vec3 position = start + right * (texel * 0.1f * static_cast<float>(step));
        const ShadowFit fit = fitSunShadow(cameraAt(position), sunDirection(), 20.0f, kTile);
        positions.insert(std::lround(originTexelX(fit)));
        EXPECT_NEAR(originTexelX(fit), std::round(originTexelX(fit)), 1e-3f);
    }
    EXPECT_LE(positions.size(), 2u);
    // The set is sorted, so the last entry minus the first is the whole spread.
    EXPECT_LE(*positions.rbegin() - *positions.begin(), 1);
}

TEST(SunCascadesTest, SunStraightDownTakesWorldZAsUp)
{
    const CameraView view = cameraAt({0.0f, 5.0f, 0.0f});
    struct UpCase {
        glm::vec3 sun;
        glm::vec3 expectedUp;
    };
    // For an x of 0.05 the normalized y is about -0.9988, past the 0.99 limit, so Z is up. For 0.3
    // it is about -0.958 and world Y is used again.
    const UpCase cases[] = {
        {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {glm::normalize(glm::vec3(0.05f, -1.0f, 0.0f)), {0.0f, 0.0f, 1.0f}}, // |y| still above 0.99
        {glm::normalize(glm::vec3(0.3f, -1.0f, 0.0f)), {0.0f, 1.0f, 0.0f}},
    };
    for (const UpCase& c : cases) {
        const ShadowFit fit = fitSunShadow(view, c.sun, 20.0f, kTile);
        // The reference up lands on the light's +Y and never on its X.
        const glm::vec4 up = fit.viewProjection * glm::vec4(c.expectedUp, 0.0f);
        EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z));
        EXPECT_NEAR(up.x, 0.0f, 1e-6f) << "sun " << c.sun.x << ", " << c.sun.y;
        EXPECT_GT(up.y, 0.0f) << "sun " << c.sun.x << ", " << c.sun.y;
    }
}

TEST(SunCascadesTest, TileIsTheResolutionAtMostHalfTheLargestImage)
{
    struct TileCase {
        std::uint32_t resolution;
        std::uint32_t maxImage;
        std::uint32_t tile;
    };
    // The four tiles form a 2 x 2 atlas, so a tile can be at most half the largest image. The
    // division rounds down: 4097 / 2 gives 2048.
    const TileCase cases[] = {{2048, 2048, 1024}, {2048, 16384, 2048}, {256, 4096, 256}, {4096, 4097, 2048}};
    for (const TileCase& c : cases) {
        EXPECT_EQ(sunCascadeTileSize(c.resolution, c.maxImage), c.tile) << c.resolution << " on " << c.maxImage;
    }
    EXPECT_EQ(sunCascadeTileOrigin(0, 512), glm::uvec2(0, 0));
    EXPECT_EQ(sunCascadeTileOrigin(1, 512), glm::uvec2(512, 0));
    EXPECT_EQ(sunCascadeTileOrigin(2, 512), glm::uvec2(0, 512));
    EXPECT_EQ(sunCascadeTileOrigin(3, 512), glm::uvec2(512, 512));
}

TEST(SunCascadesTest, SunShadowsNeedSettingSunResolutionAndDistance)
{
    const RenderSettings defaults;
    EXPECT_TRUE(sunShadowsRun(defaults, true));
    EXPECT_FALSE(sunShadowsRun(defaults, false));
    RenderSettings off;
    off.shadows = false;
    RenderSettings noResolution;
    noResolution.shadowResolution = 0;
    RenderSettings noDistance;
    noDistance.shadowDistance = 0.0f;
    // Each setting turns sun shadows off by itself, even when a sun is present.
    for (const RenderSettings* settings : {&off, &noResolution, &noDistance}) {
        EXPECT_FALSE(sunShadowsRun(*settings, true));
    }
}

TEST(SunCascadesTest, ConstantsHoldTheFourFitsTheirTexelsModeAndFade)
{
    const CameraView view = cameraAt({3.0f, 5.0f, 12.0f});
    const RenderSettings settings;
    FrameConstants constants;
    constants.shadowMode.y = 7.0f; // the shadow-compare sampler, written elsewhere
    const std::array<ShadowFit, 4> fits = fillSunCascadeConstants(constants, view, sunDirection(), settings, 1024);

    // The splits are computed again here from the same settings, so the test also proves that the
    // constants use the settings' distance and lambda.
    const std::array<float, 4> splits =
        cascadeSplits(view.nearPlane, settings.shadowDistance, settings.cascadeSplitLambda);
    for (int i = 0; i < 4; ++i) {
        const ShadowFit expected = fitSunShadow(view, sunDirection(), splits[i], 1024);
        EXPECT_EQ(fits[i].viewProjection, expected.viewProjection);
        EXPECT_EQ(constants.cascadeViewProjection[i], expected.viewProjection);
        EXPECT_FLOAT_EQ(constants.cascadeTexelSize[i], expected.radius * 2.0f / 1024.0f);
    }
    // x is 1 for shadows on, y keeps the 7 set before the call, and z and w hold the atlas texel
    // size and side: two tiles of 1024 make 2048.
    EXPECT_EQ(constants.shadowMode, glm::vec4(1.0f, 7.0f, 1.0f / 2048.0f, 2048.0f));
    // The fade runs from 42.5, which is 85 percent of the 50 unit distance, to the distance
    // itself.
    EXPECT_EQ(constants.shadowFade, glm::vec4(42.5f, 50.0f, 0.0f, 0.0f));
}

} // namespace
} // namespace orvane::render
