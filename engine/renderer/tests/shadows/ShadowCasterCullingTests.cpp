/*
 * Checks which casters reach each shadow view and how the survivors are merged into draws, for sun
 * cascades, local light views and virtual pages. Each test places small boxes at known spots, runs
 * one culling function and compares the draw list it returns for each view, in view order. The
 * `firstInstance` value doubles as the object's identity, and neighbours that share a mesh and
 * have consecutive values become one instanced draw. Cascades and pages are culled both with and
 * without a job system, and the results must be the same.
 */
#include "shadows/ShadowCasterCulling.h"

#include <array>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/GpuMesh.h>

namespace orvane::render {
namespace {

// The item keeps a pointer to the mesh, so the mesh has to outlive the casters and the lists made
// from them.
DrawItem caster(const GpuMesh& mesh, std::uint32_t object, const glm::vec3& centre, float halfExtent = 0.5f)
{
    DrawItem item;
    item.mesh = &mesh;
    item.firstInstance = object;
    item.centre = centre;
    item.halfExtents = glm::vec3(halfExtent);
    return item;
}

// A sun looking straight down on a 10 x 10 square around `centre`.
glm::mat4 sunBoxAround(const glm::vec3& centre)
{
    // The eye sits 50 above the centre and the depth range is 100, so heights from -50 to 50 about
    // the centre are covered. Z is the up vector because Y is parallel to the view direction.
    const glm::mat4 view = glm::lookAtRH(centre + glm::vec3(0.0f, 50.0f, 0.0f), centre, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::orthoRH_ZO(-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 100.0f) * view;
}

TEST(ShadowCasterCullingTest, EachCascadeKeepsItsCastersInOrderMerged)
{
    const GpuMesh cube;
    const GpuMesh sphere;
    const std::vector<DrawItem> casters = {
        caster(cube, 0, {0.0f, 0.0f, 0.0f}),
        caster(cube, 1, {1.0f, 0.0f, 1.0f}), // follows object 0: one draw of two instances
        caster(cube, 2, {100.0f, 0.0f, 0.0f}),
        caster(sphere, 3, {-2.0f, 0.0f, 0.0f}),
        caster(cube, 4, {0.0f, 0.0f, 40.0f}), // in no cascade
    };
    // The first box covers x from -5 to 5 and the second x from 95 to 105, so object 2 falls in
    // the second alone.
    const std::array<glm::mat4, 2> cascades = {sunBoxAround({0.0f, 0.0f, 0.0f}), sunBoxAround({100.0f, 0.0f, 0.0f})};
    for (JobSystem* jobs : {static_cast<JobSystem*>(nullptr), &JobSystem::global()}) {
        const ShadowDrawLists lists = cullSunCascadeCasters(casters, cascades, jobs);
        ASSERT_EQ(lists.size(), 2u);
        ASSERT_EQ(lists[0].size(), 2u);
        EXPECT_EQ(lists[0][0].firstInstance, 0u);
        EXPECT_EQ(lists[0][0].instanceCount, 2u);
        EXPECT_EQ(lists[0][1].mesh, &sphere);
        ASSERT_EQ(lists[1].size(), 1u);
        EXPECT_EQ(lists[1][0].firstInstance, 2u);
        // Draws are counted, not instances: two in the first cascade and one in the second, though
        // four objects are drawn.
        EXPECT_EQ(shadowDrawCount(lists), 3u);
    }
    EXPECT_TRUE(cullSunCascadeCasters(casters, {}, &JobSystem::global()).empty());
}

TEST(ShadowCasterCullingTest, LocalViewsKeepCastersInTheirFrustumAndWithinRange)
{
    std::vector<GpuLight> lights(1);
    lights[0].positionRange = glm::vec4(0.0f, 0.0f, 0.0f, 10.0f);
    lights[0].directionType.w = 1.0f; // point
    const std::vector<std::uint32_t> shadowed = {0};
    const std::vector<LocalShadowView> views =
        buildLocalShadowViews(lights, localShadowCandidates(lights, shadowed, glm::vec3(0.0f)));
    ASSERT_EQ(views.size(), 6u);

    const GpuMesh cube;
    // Object 1 is about 12.4 units from the light, well past the range of 10, though 8.5 / 9 keeps
    // it inside the 45 degree edge. Object 2 starts at 10.4 - 0.5 = 9.9, so it is kept.
    const std::vector<DrawItem> casters = {
        caster(cube, 0, {5.0f, 0.0f, 0.0f}), // ahead of the +X face
        caster(cube, 1, {9.0f, 8.5f, 0.0f}, 0.1f), // inside the +X frustum, out of range
        caster(cube, 2, {10.4f, 0.0f, 0.0f}), // centre beyond the range, its bounds reach in
        caster(cube, 3, {-5.0f, 0.0f, 0.0f}), // behind the +X face
    };
    const ShadowDrawLists lists = cullLocalShadowCasters(casters, views, &JobSystem::global());
    ASSERT_EQ(lists.size(), 6u);
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].firstInstance, 0u);
    EXPECT_EQ(lists[0][0].instanceCount, 1u);
    EXPECT_EQ(lists[0][1].firstInstance, 2u) << "object 1 was culled, so 2 does not merge with 0";
    ASSERT_EQ(lists[1].size(), 1u) << "the -X face";
    EXPECT_EQ(lists[1][0].firstInstance, 3u);
    for (std::size_t face = 2; face < 6; ++face) {
        EXPECT_TRUE(lists[face].empty()) << "face " << face;
    }
    EXPECT_EQ(shadowDrawCount(lists), 3u);
}

// The light matrix is written row by row and then transposed, because glm's constructor takes
// columns. Height plays no part in the page test, so object 0 is kept at y = 3.
TEST(ShadowCasterCullingTest, VirtualPagesKeepTheCastersWhoseFootprintTouchesTheirSquare)
{
    // The sun straight down: light-space x is world x, y is world z.
    const glm::mat4 lightRotation =
        glm::transpose(glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.0f, 1.0f, 0.0f),
                                 glm::vec4(0.0f, -1.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)));
    std::vector<VsmPageDraw> pages(2);
    pages[0].min = {0.0f, 0.0f};
    pages[0].max = {1.0f, 1.0f};
    pages[1].min = {4.0f, 0.0f};
    pages[1].max = {5.0f, 1.0f};
    const GpuMesh cube;
    // Object 1 spans x from -1 to 0 and only touches page 0, so shared edges count as overlap.
    // Object 2 spans 2 to 3 and misses both pages; object 3 spans z from 0.9 to 1.9 and overlaps
    // page 1.
    const std::vector<DrawItem> casters = {
        caster(cube, 0, {0.5f, 3.0f, 0.5f}), // over page 0, high above it
        caster(cube, 1, {-0.5f, 0.0f, 0.5f}), // its edge on page 0's edge: one draw with object 0
        caster(cube, 2, {2.5f, 0.0f, 0.5f}), // between the pages
        caster(cube, 3, {4.5f, 0.0f, 1.4f}), // reaches into page 1
    };
    for (JobSystem* jobs : {static_cast<JobSystem*>(nullptr), &JobSystem::global()}) {
        const ShadowDrawLists lists = cullVirtualPageCasters(casters, lightRotation, pages, jobs);
        ASSERT_EQ(lists.size(), 2u);
        ASSERT_EQ(lists[0].size(), 1u);
        EXPECT_EQ(lists[0][0].firstInstance, 0u);
        EXPECT_EQ(lists[0][0].instanceCount, 2u);
        ASSERT_EQ(lists[1].size(), 1u);
        EXPECT_EQ(lists[1][0].firstInstance, 3u);
    }
}

} // namespace
} // namespace orvane::render
