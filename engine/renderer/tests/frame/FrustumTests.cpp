/*
 * Checks the planes taken from a view-projection matrix and the box test that uses them. A plane
 * is a unit normal with a distance, and a point is inside when dot(normal, point) + distance is
 * not negative. There are five planes, as the projection has no far limit.
 */
#include <orvane/frame/Frustum.h>

#include <cmath>

#include <glm/ext/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

// A 90-degree square camera at the origin looking down -Z, near plane 0.1.
glm::mat4 squareCamera()
{
    return perspectiveReverseZ(glm::radians(90.0f), 1.0f, 0.1f);
}

TEST(FrustumTest, PlanesOfAKnownPerspectiveAreNormalisedAndPointInwards)
{
    const Frustum frustum = Frustum::fromViewProjection(squareCamera());
    // At 90 degrees the side planes lie 45 degrees off the view axis, so both parts of their unit
    // normals are 1/√2.
    const float h = 1.0f / std::sqrt(2.0f);
    // The left plane gives h * 5 for the point (0, 0, -5), which is inside; the near plane gives
    // -z - 0.1, so inside means z <= -0.1.
    const glm::vec4 expected[] = {
        {h, 0.0f, -h, 0.0f}, // left
        {-h, 0.0f, -h, 0.0f}, // right
        {0.0f, -h, -h, 0.0f}, // bottom (clip-space Y points down)
        {0.0f, h, -h, 0.0f}, // top
        {0.0f, 0.0f, -1.0f, -0.1f}, // near
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(frustum.planes[i][c], expected[i][c], 1e-6f);
        }
    }
}

TEST(FrustumTest, BoxesInsideOutsideEachPlaneStraddlingAndFarAway)
{
    // At z = -5 the right plane is at x = 5. A centre at x = 5.5 is about 0.35 outside, but a half
    // extent of 1 reaches 1.41 towards the plane, so the box is visible. At x = 7 the centre is
    // 1.41 outside and a half extent of 0.5 reaches only 0.71.
    const struct Case {
        const char* name;
        glm::vec3 centre;
        glm::vec3 halfExtents;
        bool visible;
    } cases[] = {
        {"inside", {0.0f, 0.0f, -5.0f}, glm::vec3(1.0f), true},
        {"left of the view", {-20.0f, 0.0f, -5.0f}, glm::vec3(1.0f), false},
        {"right of the view", {20.0f, 0.0f, -5.0f}, glm::vec3(1.0f), false},
        {"below the view", {0.0f, -20.0f, -5.0f}, glm::vec3(1.0f), false},
        {"above the view", {0.0f, 20.0f, -5.0f}, glm::vec3(1.0f), false},
        {"behind the camera", {0.0f, 0.0f, 5.0f}, glm::vec3(1.0f), false},
        {"across the near plane", {0.0f, 0.0f, 0.5f}, glm::vec3(1.0f), true},
        {"straddling the right plane", {5.5f, 0.0f, -5.0f}, glm::vec3(1.0f), true},
        {"just outside the right plane", {7.0f, 0.0f, -5.0f}, glm::vec3(0.5f), false},
        {"far away: no far plane", {0.0f, 0.0f, -1.0e6f}, glm::vec3(1.0f), true},
    };
    const Frustum frustum = Frustum::fromViewProjection(squareCamera());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frustum.intersectsAabb(c.centre, c.halfExtents), c.visible);
    }
}

TEST(FrustumTest, FollowsTheViewOfAMovedCamera)
{
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-100.0f, 0.0f, 0.0f)); // camera at x = 100
    // With the view multiplied in, the planes are in world space and boxes are tested there
    // without being transformed.
    const Frustum frustum = Frustum::fromViewProjection(squareCamera() * view);
    EXPECT_TRUE(frustum.intersectsAabb({100.0f, 0.0f, -5.0f}, glm::vec3(1.0f)));
    EXPECT_FALSE(frustum.intersectsAabb({0.0f, 0.0f, -5.0f}, glm::vec3(1.0f)));
}

} // namespace
} // namespace orvane::render
