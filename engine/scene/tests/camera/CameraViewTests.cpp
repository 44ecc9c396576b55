/*
 * Checks how a camera becomes a view and a projection, from the bare projection matrix up to the
 * view a scene supplies. perspectiveReverseZ is compared with known numbers first, and the
 * makeCameraView tests then use it as their reference. The scene tests go through sceneCameraView,
 * which takes the primary camera's world placement and lens, or a default viewpoint when the scene
 * has no camera. Cameras look down their local -Z, so points ahead have negative z in view space.
 */
#include <orvane/scene/CameraView.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>

namespace orvane {
namespace {

// glm indexes the column first, so [3][2] is the third row of the translation column; the message
// names both for the failing element.
void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance) << "column " << column << " row " << row;
        }
    }
}

// Depth after the perspective divide of a camera-space point.
float depthOf(const glm::mat4& projection, const glm::vec3& cameraSpace)
{
    const glm::vec4 clip = projection * glm::vec4(cameraSpace, 1.0f);
    return clip.z / clip.w;
}

TEST(CameraProjection, IsReverseZWithoutFarPlaneAndFlipsY)
{
    const glm::mat4 projection = perspectiveReverseZ(90.0f * kRadiansPerDegree, 2.0f, 0.1f);
    // With a 90 degree field of view the tangent of the half angle is 1, so y scales by -1 and x
    // by 1 / aspect = 0.5. The -1 in [2][3] makes w the distance ahead, and [3][2] holds the near
    // distance.
    glm::mat4 expected(0.0f);
    expected[0][0] = 0.5f;
    expected[1][1] = -1.0f;
    expected[2][3] = -1.0f;
    expected[3][2] = 0.1f;
    expectMatrixNear(projection, expected);

    // Depth is near / distance: 0.1 / 0.1 = 1 on the near plane, and 0.1 / 10 = 0.01 further out.
    // It approaches 0 without reaching it, as there is no far plane.
    EXPECT_NEAR(depthOf(projection, {0.0f, 0.0f, -0.1f}), 1.0f, 1e-6f);
    EXPECT_NEAR(depthOf(projection, {0.0f, 0.0f, -10.0f}), 0.01f, 1e-6f);
    const float farAway = depthOf(projection, {0.0f, 0.0f, -1e7f});
    EXPECT_GT(farAway, 0.0f);
    EXPECT_LT(farAway, 1e-7f);
    // A point above the axis lands in the upper half of the image: negative clip y.
    const glm::vec4 above = projection * glm::vec4(0.0f, 1.0f, -2.0f, 1.0f);
    // Here y is -1 and w is 2, so the point lands at -0.5.
    EXPECT_LT(above.y / above.w, 0.0f);
}

// The field of view is held between 1 and 179 degrees and the near distance to at least 0.0001; an
// aspect of zero or less becomes 1. Each limit keeps the projection from dividing by zero or
// degenerating.
TEST(CameraProjection, MakeCameraViewClampsItsLens)
{
    struct Case {
        std::string name;
        float fov, nearPlane, aspect;
        float fovDegrees, expectedNear, expectedAspect;
    };
    const std::vector<Case> cases = {
        {"ordinary", 60.0f, 0.05f, 1.5f, 60.0f, 0.05f, 1.5f},
        {"zero fov", 0.0f, 0.05f, 1.0f, 1.0f, 0.05f, 1.0f},
        {"wide fov", 200.0f, 0.05f, 1.0f, 179.0f, 0.05f, 1.0f},
        {"zero near", 60.0f, 0.0f, 1.0f, 60.0f, 0.0001f, 1.0f},
        {"negative near", 60.0f, -3.0f, 1.0f, 60.0f, 0.0001f, 1.0f},
        {"zero aspect", 60.0f, 0.05f, 0.0f, 60.0f, 0.05f, 1.0f},
        {"negative aspect", 60.0f, 0.05f, -2.0f, 60.0f, 0.05f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraView view = makeCameraView(glm::mat4(1.0f), c.fov, c.nearPlane, c.aspect);
        EXPECT_NEAR(view.fovY, c.fovDegrees * kRadiansPerDegree, 1e-6f);
        EXPECT_FLOAT_EQ(view.nearPlane, c.expectedNear);
        EXPECT_FLOAT_EQ(view.aspect, c.expectedAspect);
        // Built from the view's own fields, so the projection must use the clamped lens and not
        // the raw arguments.
        expectMatrixNear(view.projection, perspectiveReverseZ(view.fovY, view.aspect, view.nearPlane));
    }
}

TEST(CameraProjection, ScaleInTheWorldMatrixNeverReachesTheView)
{
    const glm::mat4 placed = glm::rotate(glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}), 0.7f, {0.0f, 1.0f, 0.0f});
    const CameraView plain = makeCameraView(placed, 60.0f, 0.1f, 1.0f);
    const CameraView scaled = makeCameraView(glm::scale(placed, glm::vec3(5.0f)), 60.0f, 0.1f, 1.0f);
    expectMatrixNear(scaled.view, plain.view);
    // The view matrix is the inverse of the unscaled placement, so their product is the identity.
    expectMatrixNear(plain.view * placed, glm::mat4(1.0f));
    EXPECT_EQ(plain.position, glm::vec3(1.0f, 2.0f, 3.0f));

    // Scaled by 0 there is no orientation left: the view keeps the position, looks down -Z.
    const CameraView flat = makeCameraView(glm::scale(placed, glm::vec3(1.0f, 0.0f, 1.0f)), 60.0f, 0.1f, 1.0f);
    // Without a rotation, the view only moves the world by the negated camera position.
    expectMatrixNear(flat.view, glm::translate(glm::mat4(1.0f), {-1.0f, -2.0f, -3.0f}));
    EXPECT_EQ(flat.position, glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST(SceneCamera, WithoutCamerasLooksFromTheDefaultViewpoint)
{
    const Scene scene("Empty");
    const CameraView view = sceneCameraView(scene, 1.5f);
    EXPECT_NEAR(glm::length(view.position - glm::vec3(0.0f, 3.0f, 8.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(view.fovY, 60.0f * kRadiansPerDegree, 1e-6f);
    EXPECT_FLOAT_EQ(view.nearPlane, 0.05f);
    EXPECT_FLOAT_EQ(view.aspect, 1.5f);
    // The target lies on the view axis.
    const glm::vec4 target = view.view * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);
    EXPECT_LT(target.z, 0.0f);
}

TEST(SceneCamera, UsesThePrimaryCameraThroughItsParentChain)
{
    Scene scene("Cameras");
    // Created first but not flagged, so using the lens of the first camera found would give 90
    // degrees instead of 45.
    scene.registry().emplace<CameraComponent>(scene.createEntity("Other"), CameraComponent{90.0f, 0.2f, false});
    const Entity rig = scene.createEntity("Rig");
    scene.registry().get<TransformComponent>(rig).position = {10.0f, 0.0f, 0.0f};
    scene.registry().get<TransformComponent>(rig).rotation = {0.0f, 90.0f, 0.0f};
    const Entity camera = scene.createEntity("Camera", Uuid(), rig);
    scene.registry().get<TransformComponent>(camera).position = {0.0f, 1.0f, 0.0f};
    scene.registry().emplace<CameraComponent>(camera, CameraComponent{45.0f, 0.3f, true});
    // Read at the call: no updateWorldTransforms needed.

    const CameraView view = sceneCameraView(scene, 2.0f);
    // The camera's local offset (0, 1, 0) lies on the yaw axis, so the rig's turn leaves it alone
    // and only (10, 0, 0) is added.
    EXPECT_NEAR(glm::length(view.position - glm::vec3(10.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(view.fovY, 45.0f * kRadiansPerDegree, 1e-6f);
    EXPECT_FLOAT_EQ(view.nearPlane, 0.3f);
    // Yawed by 90 degrees the camera looks down world -X.
    const glm::vec4 ahead = view.view * glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    // The point (0, 1, 0) is 10 units from the camera along world -X, which is straight ahead,
    // hence z = -10.
    EXPECT_NEAR(ahead.z, -10.0f, 1e-4f);
}

} // namespace
} // namespace orvane
