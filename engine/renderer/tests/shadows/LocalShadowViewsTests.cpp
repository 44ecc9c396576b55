/*
 * Checks how shadow-casting point and spot lights are turned into views of a shared atlas. Lights
 * are built from a component and a world matrix, then pass through the two steps under test in
 * order: candidates are picked and measured from the viewer, and views are built from them. The
 * second step also records in `spotShadow.z` where a light's views start, so the tests read the
 * light list again after the call. Matrices are checked by projecting known points and looking at
 * where they land.
 */
#include "shadows/LocalShadowViews.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <orvane/scene/RenderingComponents.h>

#include "scene/FrameData.h"

namespace orvane::render {
namespace {

// A light at `position`; spots point along the entity's -Z turned by `pitchDegrees` about X.
GpuLight localLight(LightType type, const glm::vec3& position, float range = 10.0f, float spotAngle = 35.0f,
                    float pitchDegrees = 0.0f)
{
    LightComponent light;
    light.type = type;
    light.range = range;
    light.spotAngle = spotAngle;
    light.castShadows = true;
    glm::mat4 world = glm::translate(glm::mat4(1.0f), position);
    // Rotating after translating gives translation times rotation, so the light turns about its
    // own position and stays where it was put.
    world = glm::rotate(world, glm::radians(pitchDegrees), glm::vec3(1.0f, 0.0f, 0.0f));
    return makeGpuLight(light, world);
}

std::vector<std::uint32_t> allOf(const std::vector<GpuLight>& lights)
{
    std::vector<std::uint32_t> indices(lights.size());
    for (std::uint32_t i = 0; i < indices.size(); ++i) {
        indices[i] = i;
    }
    return indices;
}

// Takes the lights by mutable reference because building the views writes `spotShadow.z` into
// them. The viewer stands at the origin, so a light's distance is simply the length of its
// position.
std::vector<LocalShadowView> viewsFor(std::vector<GpuLight>& lights)
{
    const std::vector<std::uint32_t> shadowed = allOf(lights);
    return buildLocalShadowViews(lights, localShadowCandidates(lights, shadowed, glm::vec3(0.0f)));
}

// The divide by w turns the clip position into normalized coordinates: x and y run from -1 to 1
// across the view and z from 0 to 1 in depth. Points must lie in front of the view, where w is
// positive.
glm::vec3 project(const glm::mat4& m, const glm::vec3& point)
{
    const glm::vec4 clip = m * glm::vec4(point, 1.0f);
    return glm::vec3(clip) / clip.w;
}

TEST(LocalShadowViewsTest, NearestLightsFirstAndALightThatDoesNotFitIsSkipped)
{
    // Given farthest first: the spot behind the third point still fits after it.
    std::vector<GpuLight> lights = {
        localLight(LightType::Spot, {0.0f, 0.0f, 40.0f}),
        localLight(LightType::Point, {0.0f, 0.0f, 30.0f}),
        localLight(LightType::Point, {0.0f, 0.0f, 20.0f}),
        localLight(LightType::Point, {0.0f, 0.0f, 10.0f}),
    };
    // A point light takes six views, a spot one, and the atlas holds 16. The lights at 10 and 20
    // take views 0-5 and 6-11, the one at 30 would need 12-17 and is passed over, and the spot at
    // 40 takes view 12, which makes 13.
    const std::vector<LocalShadowView> views = viewsFor(lights);
    ASSERT_EQ(views.size(), 13u);
    EXPECT_EQ(lights[3].spotShadow.z, 0.0f);
    EXPECT_EQ(lights[2].spotShadow.z, 6.0f);
    EXPECT_EQ(lights[1].spotShadow.z, -1.0f) << "18 views would not fit";
    EXPECT_EQ(lights[0].spotShadow.z, 12.0f);
    for (std::size_t v = 0; v < 6; ++v) {
        EXPECT_EQ(views[v].position, glm::vec3(0.0f, 0.0f, 10.0f));
    }
    EXPECT_EQ(views[12].position, glm::vec3(0.0f, 0.0f, 40.0f));

    // Sixteen spots fill the atlas; the seventeenth, the farthest, is left out.
    std::vector<GpuLight> spots;
    // Distances run from 17 down to 1, so the first spot in the list is the farthest and the last
    // one, at distance 1, gets view 0.
    for (int i = 0; i < 17; ++i) {
        spots.push_back(localLight(LightType::Spot, {0.0f, 0.0f, static_cast<float>(17 - i)}));
    }
    EXPECT_EQ(viewsFor(spots).size(), 16u);
    EXPECT_EQ(spots.front().spotShadow.z, -1.0f);
    EXPECT_EQ(spots.back().spotShadow.z, 0.0f);
}

TEST(LocalShadowViewsTest, OnlyShadowedPointAndSpotLightsBecomeCandidates)
{
    std::vector<GpuLight> lights = {
        localLight(LightType::Point, {0.0f, 0.0f, 3.0f}),
        localLight(LightType::Point, {0.0f, 4.0f, 0.0f}),
        localLight(LightType::Directional, {0.0f, 0.0f, 0.0f}),
    };
    const std::vector<std::uint32_t> shadowed = {1, 2, 7}; // 2 is no local light, 7 out of range
    // Light 0 is a point light but is not listed as shadowed. Light 1 at y = 4 is 3 units from the
    // viewer at y = 1, which also shows that the distance is measured from the viewer and not from
    // the origin.
    const std::vector<LocalShadowCandidate> candidates = localShadowCandidates(lights, shadowed, {0.0f, 1.0f, 0.0f});
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].lightIndex, 1u);
    EXPECT_EQ(candidates[0].type, 1u);
    EXPECT_FLOAT_EQ(candidates[0].distance, 3.0f);
    // A light without views reads -1 and not 0, because 0 is a valid first view index.
    EXPECT_TRUE(buildLocalShadowViews(lights, {}).empty());
    EXPECT_EQ(lights[0].spotShadow.z, -1.0f);
}

TEST(LocalShadowViewsTest, RangeAndNearAreClampedIntoTheDepthRange)
{
    struct RangeCase {
        float range;
        float shadowRange;
        float near;
    };
    // A range of 0.05 is raised to 0.1 with a near distance of 0.02, while 200 keeps its range and
    // gets a near distance of 0.5. The middle case changes nothing about its range.
    const RangeCase cases[] = {{0.05f, 0.1f, 0.02f}, {10.0f, 10.0f, 0.05f}, {200.0f, 200.0f, 0.5f}};
    for (const RangeCase& c : cases) {
        std::vector<GpuLight> lights = {localLight(LightType::Point, {1.0f, 2.0f, 3.0f}, c.range)};
        const std::vector<LocalShadowView> views = viewsFor(lights);
        ASSERT_EQ(views.size(), 6u);
        EXPECT_FLOAT_EQ(views[0].range, c.shadowRange);
        // The first face looks along +X: depth 0 at the near distance, 1 at the range.
        const glm::vec3 p(1.0f, 2.0f, 3.0f);
        EXPECT_NEAR(project(views[0].viewProjection, p + glm::vec3(c.near, 0.0f, 0.0f)).z, 0.0f, 1e-4f)
            << "range " << c.range;
        EXPECT_NEAR(project(views[0].viewProjection, p + glm::vec3(c.shadowRange, 0.0f, 0.0f)).z, 1.0f, 1e-4f)
            << "range " << c.range;
    }
}

TEST(LocalShadowViewsTest, PointLightFacesLookAlongTheSixAxesInOrder)
{
    std::vector<GpuLight> lights = {localLight(LightType::Point, {0.0f, 0.0f, 0.0f})};
    const std::vector<LocalShadowView> views = viewsFor(lights);
    ASSERT_EQ(views.size(), 6u);
    const glm::vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The two Y faces look along the Y axis, so Y cannot serve as their up vector; they use +Z.
    const glm::vec3 ups[] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int v = 0; v < 6; ++v) {
        const glm::vec3 centre = project(views[v].viewProjection, directions[v] * 5.0f);
        EXPECT_NEAR(centre.x, 0.0f, 1e-5f) << "face " << v;
        EXPECT_NEAR(centre.y, 0.0f, 1e-5f) << "face " << v;
        EXPECT_GT(centre.z, 0.0f);
        EXPECT_LT(centre.z, 1.0f);
        // 90 degrees: a point 45 degrees off towards the face's up lies on its top edge.
        EXPECT_NEAR(project(views[v].viewProjection, (directions[v] + ups[v]) * 5.0f).y, 1.0f, 1e-5f) << "face " << v;
    }
}

TEST(LocalShadowViewsTest, SpotViewOpensFourDegreesWiderThanItsClampedCone)
{
    struct SpotCase {
        float angle;
        float fovDegrees;
    };
    // The light's angle is measured from the axis to the cone's edge, so 35 gives 2 x 35 + 4 = 74
    // degrees. An angle of 0 acts like 1, giving 6, and both 89 and 120 stop at 170, short of the
    // 180 degrees at which a perspective projection breaks down.
    const SpotCase cases[] = {{0.0f, 6.0f}, {35.0f, 74.0f}, {89.0f, 170.0f}, {120.0f, 170.0f}};
    for (const SpotCase& c : cases) {
        std::vector<GpuLight> lights = {localLight(LightType::Spot, {0.0f, 1.0f, 0.0f}, 10.0f, c.angle)};
        const std::vector<LocalShadowView> views = viewsFor(lights);
        ASSERT_EQ(views.size(), 1u);
        // A point on the view's top edge, half the field of view above the -Z axis.
        const float half = glm::radians(c.fovDegrees) * 0.5f;
        // The point is one unit from the light at (0, 1, 0). For 74 degrees the half-angle is 37,
        // so it lies about 0.60 above the light and 0.80 ahead of it.
        const glm::vec3 edge(0.0f, 1.0f + std::sin(half), -std::cos(half));
        EXPECT_NEAR(project(views[0].viewProjection, edge).y, 1.0f, 1e-3f) << "angle " << c.angle;
    }
}

TEST(LocalShadowViewsTest, SpotPointingStraightDownTakesWorldZAsUp)
{
    // A pitch of -90 degrees turns the light's -Z axis onto world -Y.
    std::vector<GpuLight> lights = {localLight(LightType::Spot, {0.0f, 5.0f, 0.0f}, 10.0f, 35.0f, -90.0f)};
    const std::vector<LocalShadowView> views = viewsFor(lights);
    ASSERT_EQ(views.size(), 1u);
    const glm::vec3 below = project(views[0].viewProjection, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(below.x, 0.0f, 1e-5f);
    EXPECT_NEAR(below.y, 0.0f, 1e-5f);
    const glm::vec3 towardsZ = project(views[0].viewProjection, {0.0f, 0.0f, 1.0f});
    // With world Y as up, the cross product with the light's direction would be zero and
    // normalizing it would give NaN, which this line would catch.
    EXPECT_TRUE(std::isfinite(towardsZ.x) && std::isfinite(towardsZ.y));
    EXPECT_NEAR(towardsZ.x, 0.0f, 1e-5f);
    EXPECT_GT(towardsZ.y, 0.0f);
}

// The atlas side is capped at 4096 and split into 4 x 4 tiles numbered row by row. At 2048 a tile
// is 512 wide, so tile 5 is column 1, row 1, and tile 15 is column 3, row 3, at 1536.
TEST(LocalShadowViewsTest, AtlasTilesAndFrameConstants)
{
    EXPECT_EQ(localShadowAtlasSize(2048), 2048u);
    EXPECT_EQ(localShadowAtlasSize(16384), 4096u);
    EXPECT_EQ(localShadowTileOrigin(0, 2048), glm::uvec2(0, 0));
    EXPECT_EQ(localShadowTileOrigin(5, 2048), glm::uvec2(512, 512));
    EXPECT_EQ(localShadowTileOrigin(15, 2048), glm::uvec2(1536, 1536));

    FrameConstants constants;
    fillLocalShadowConstants(constants, {}, 2048);
    EXPECT_EQ(constants.localShadows, glm::vec4(0.0f));

    std::vector<GpuLight> lights = {localLight(LightType::Spot, {0.0f, 1.0f, 0.0f}),
                                    localLight(LightType::Point, {0.0f, 1.0f, 5.0f})};
    const std::vector<LocalShadowView> views = viewsFor(lights);
    fillLocalShadowConstants(constants, views, 2048);
    // x is 1 when there are views to sample and y is the size of one atlas texel, here 1/2048.
    EXPECT_EQ(constants.localShadows, glm::vec4(1.0f, 1.0f / 2048.0f, 0.0f, 0.0f));
    for (std::size_t v = 0; v < views.size(); ++v) {
        EXPECT_EQ(constants.localShadowViewProjection[v], views[v].viewProjection);
    }
    // The nearer spot takes view 0 and the point light views 1-6, so entry 7 is the first unused
    // one and must be a zero matrix.
    EXPECT_EQ(constants.localShadowViewProjection[views.size()], glm::mat4(0.0f));
}

} // namespace
} // namespace orvane::render
