/*
 * Checks how a collider component and a world scale become the final shape dimensions. No scene or
 * world is needed: tables of inputs go through one conversion function, and the result is compared
 * field by field. Sizes are given in full and come out as half extents, with small minimums that
 * keep degenerate shapes from reaching zero.
 */
#include <orvane/runtime/ColliderGeometry.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::runtime_tests {
namespace {

// Comparing by component lets a failure name the axis, and the tolerance absorbs rounding from the
// scaling.
void expectVec(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

ColliderComponent box(glm::vec3 size, glm::vec3 offset = glm::vec3(0.0f))
{
    ColliderComponent collider;
    collider.shape = ColliderShape::Box;
    collider.size = size;
    collider.offset = offset;
    return collider;
}

ColliderComponent round(ColliderShape shape, float radius, float height)
{
    ColliderComponent collider;
    collider.shape = shape;
    collider.radius = radius;
    collider.height = height;
    return collider;
}

TEST(ColliderGeometry, BoxExtentsConvexRadiusAndOffsetFollowTheScale)
{
    struct Case {
        std::string name;
        ColliderComponent collider;
        glm::vec3 scale;
        glm::vec3 halfExtents;
        float convexRadius;
        glm::vec3 offset;
    };
    // The convex radius is a quarter of the thinnest scaled side, at most 0.05: a side of 0.02
    // gives 0.005. Half extents never go below 0.001, which makes the thinnest side 0.002 and the
    // radius 0.0005. Signs are treated differently: a negative scale counts by its magnitude, for
    // the offset too, while a negative size falls to the minimum.
    const std::vector<Case> cases{
        {"unit box", box({1, 1, 1}), {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0.05f, {0, 0, 0}},
        {"thin box rounds by a quarter of its thinnest side",
         box({1, 0.02f, 1}),
         {1, 1, 1},
         {0.5f, 0.01f, 0.5f},
         0.005f,
         {0, 0, 0}},
        {"scale multiplies the size", box({1, 2, 3}), {2, 1, 0.5f}, {1.0f, 1.0f, 0.75f}, 0.05f, {0, 0, 0}},
        {"negative scale counts as positive",
         box({1, 2, 3}, {1, 1, 1}),
         {-2, 1, -0.5f},
         {1.0f, 1.0f, 0.75f},
         0.05f,
         {2, 1, 0.5f}},
        {"zero scale gives the smallest extents",
         box({1, 1, 1}),
         {0, 0, 0},
         {0.001f, 0.001f, 0.001f},
         0.0005f,
         {0, 0, 0}},
        {"offset is scaled", box({1, 1, 1}, {0, 1, 0}), {2, 2, 2}, {1, 1, 1}, 0.05f, {0, 2, 0}},
        {"negative size is clamped", box({-1, 1, 1}), {1, 1, 1}, {0.001f, 0.5f, 0.5f}, 0.0005f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColliderGeometry geometry = colliderGeometry(c.collider, c.scale);
        EXPECT_EQ(geometry.shape, ColliderShape::Box);
        expectVec(geometry.halfExtents, c.halfExtents);
        EXPECT_NEAR(geometry.convexRadius, c.convexRadius, 1e-7f);
        expectVec(geometry.offset, c.offset);
    }
}

TEST(ColliderGeometry, SpheresAndCapsulesTakeTheLargestRelevantScale)
{
    struct Case {
        std::string name;
        ColliderComponent collider;
        glm::vec3 scale;
        float radius;
        float halfHeight;
    };
    // A sphere scales by the largest magnitude of the three axes, so scale (1, -3, 2) turns radius
    // 0.5 into 1.5, and its height is ignored. A capsule takes the larger of x and z for the
    // radius, 0.5 * 4 = 2, and y alone for the half height, 2 * 3 / 2 = 3. Zero radius or height
    // ends at 0.001.
    const std::vector<Case> cases{
        {"sphere", round(ColliderShape::Sphere, 0.5f, 1), {1, 1, 1}, 0.5f, 0},
        {"sphere takes the largest axis", round(ColliderShape::Sphere, 0.5f, 1), {1, -3, 2}, 1.5f, 0},
        {"sphere of zero scale", round(ColliderShape::Sphere, 0.5f, 1), {0, 0, 0}, 0.001f, 0},
        {"capsule: height is the cylinder between the caps",
         round(ColliderShape::Capsule, 0.5f, 2),
         {1, 1, 1},
         0.5f,
         1.0f},
        {"capsule radius ignores y, height takes only y",
         round(ColliderShape::Capsule, 0.5f, 2),
         {2, 3, -4},
         2.0f,
         3.0f},
        {"capsule of zero height", round(ColliderShape::Capsule, 0.5f, 0), {1, 1, 1}, 0.5f, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColliderGeometry geometry = colliderGeometry(c.collider, c.scale);
        EXPECT_EQ(geometry.shape, c.collider.shape);
        EXPECT_NEAR(geometry.radius, c.radius, 1e-6f);
        EXPECT_NEAR(geometry.halfHeight, c.halfHeight, 1e-6f);
    }
}

TEST(ColliderGeometry, AShapeOutsideTheEnumerationIsTheDefaultBox)
{
    ColliderComponent collider = box({2, 2, 2});
    // The value 7 names no shape, which the conversion must survive without failing.
    collider.shape = static_cast<ColliderShape>(7);
    EXPECT_FALSE(isKnownShape(collider.shape));
    const ColliderGeometry geometry = colliderGeometry(collider, {1, 1, 1});
    EXPECT_EQ(geometry.shape, ColliderShape::Box);
    // Only the shape falls back; the component's own size of 2 is kept and gives half extents of
    // 1.
    expectVec(geometry.halfExtents, {1, 1, 1});
}

} // namespace
} // namespace orvane::runtime_tests
