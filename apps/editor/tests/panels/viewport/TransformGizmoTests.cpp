// The transform gizmo as pure maths on small scenes: which handle a pointer picks,
// what a drag writes in each mode (steps, the start it measures from, rotation about
// the world axis under a rotated and unevenly scaled parent, the scale floor), the
// mode switch around a drag, and the shapes and colours it appends.

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/panels/TransformGizmo.h>
#include <orvane/render/OverlayGeometry.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>

#pragma push_macro("None")
#undef None

namespace orvane::editor {
namespace {

using Handle = TransformGizmo::Handle;

// The viewport point at which a world point appears.
glm::vec2 pointOf(const CameraView& view, const glm::vec3& world)
{
    // Points run from -1 to 1 across the viewport, with y growing downwards as in Vulkan clip
    // space. That is why points up the screen have a negative y in these tests.
    const glm::vec4 clip = view.projection * view.view * glm::vec4(world, 1.0f);
    return glm::vec2(clip) / clip.w;
}

// The 60-degree field of view is also built into the handle lengths below as tan(30 degrees);
// change both together.
CameraView viewFrom(const glm::mat4& world)
{
    return makeCameraView(world, 60.0f, 0.05f, 1.0f);
}

// Looking down -Z from (0, 0, 5) at square aspect: X runs right, Y up the screen.
const CameraView kFront = viewFrom(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 5.0f)));

// The world length of an axis handle for an entity at the origin seen from kFront.
const float kFrontSize = 5.0f * std::tan(glm::radians(30.0f)) * 0.3f;

class TransformGizmoTest : public ::testing::Test {
protected:
    // The world matrix has to be up to date before the gizmo reads it, also for an entity that is
    // never moved.
    TransformGizmoTest()
    {
        entity = scene.createEntity("Box");
        scene.updateWorldTransforms();
    }
    TransformComponent& transform() { return scene.registry().get<TransformComponent>(entity); }
    void place(const glm::vec3& position)
    {
        transform().position = position;
        scene.updateWorldTransforms();
    }

    Scene scene{"Gizmo"};
    Entity entity = nullEntity;
    // A new gizmo starts in Move mode, which the tests that begin a drag without calling setMode
    // rely on.
    TransformGizmo gizmo;
};

// From kFront a handle is 0.3 long in viewport units, because kFrontSize divided by 5 * tan(30
// degrees) is 0.3. So (0.15, 0) is the middle of the X shaft, and the rings have a radius of about
// 0.3.
TEST_F(TransformGizmoTest, PicksTheHandleUnderThePointer)
{
    // Down the X axis from (5, 0, 0): the X handle shrinks to a point on the origin.
    const CameraView alongX = viewFrom(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 0.0f, 0.0f)),
                                                   glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    // Multiplying (diagonal, -diagonal) by r gives a point r away from the centre, up and to the
    // right, equally far from the X and Y handles.
    const float diagonal = 0.5f * std::sqrt(2.0f);
    struct Case {
        std::string name;
        GizmoMode mode;
        CameraView view;
        glm::vec3 entityAt;
        glm::vec2 point;
        Handle expected;
    };
    // At 0.06 along the diagonal the point has left the scale centre but is 0.042 from both axes,
    // and X wins the tie. In the last case the entity is behind the camera, yet dividing by a
    // negative w would still put its origin at (0, 0), right under the pointer, so the gizmo has
    // to reject it.
    const Case cases[] = {
        {"move shaft X", GizmoMode::Move, kFront, {}, {0.15f, 0.0f}, Handle::AxisX},
        {"move shaft Y (up the screen)", GizmoMode::Move, kFront, {}, {0.0f, -0.2f}, Handle::AxisY},
        {"X seen end-on still picks at its point", GizmoMode::Move, alongX, {}, {0.0f, 0.0f}, Handle::AxisX},
        {"equidistant from X and Y: X", GizmoMode::Move, kFront, {}, {0.02f, -0.02f}, Handle::AxisX},
        {"beyond the pick distance", GizmoMode::Move, kFront, {}, {0.15f, 0.05f}, Handle::None},
        {"scale centre within 0.0585",
         GizmoMode::Scale,
         kFront,
         {},
         glm::vec2(diagonal, -diagonal) * 0.058f,
         Handle::Center},
        {"scale just outside the centre: an axis",
         GizmoMode::Scale,
         kFront,
         {},
         glm::vec2(diagonal, -diagonal) * 0.06f,
         Handle::AxisX},
        {"rotate: the Y ring seen edge-on", GizmoMode::Rotate, kFront, {}, {0.15f, 0.0f}, Handle::AxisY},
        {"rotate: the Z ring", GizmoMode::Rotate, kFront, {}, glm::vec2(diagonal, -diagonal) * 0.3f, Handle::AxisZ},
        {"rotate: inside the rings", GizmoMode::Rotate, kFront, {}, {0.1f, -0.1f}, Handle::None},
        {"origin behind the camera", GizmoMode::Move, kFront, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f}, Handle::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.entityAt);
        gizmo.setMode(c.mode);
        gizmo.hover(scene, entity, c.view, c.point);
        EXPECT_EQ(gizmo.hovered(), c.expected);
    }
}

// The entity starts at 0.1, off the quarter grid, to tell steps counted from the start apart from
// snapping to world positions. The latter would turn 0.7 into 0.75 instead of the expected 0.6.
TEST_F(TransformGizmoTest, MoveStepsByQuartersFromTheStartAndRunsFreeWithoutCtrl)
{
    place({0.1f, 0.0f, 0.0f});
    ASSERT_TRUE(gizmo.begin(scene, entity, kFront, pointOf(kFront, {0.1f + 0.5f * kFrontSize, 0.0f, 0.0f})));
    // The pointer travels 0.6 from the point where it took hold. The entity moves by that
    // distance; its origin does not jump to the pointer.
    const glm::vec2 target = pointOf(kFront, {0.1f + 0.5f * kFrontSize + 0.6f, 0.0f, 0.0f});

    // 0.6 / 0.25 is 2.4, which rounds to two steps of 0.25.
    gizmo.drag(scene, entity, kFront, target, true);
    EXPECT_NEAR(transform().position.x, 0.1f + 0.5f, 1e-4f) << "0.6 snaps to two steps from the start";
    EXPECT_EQ(transform().position.y, 0.0f);
    EXPECT_EQ(transform().position.z, 0.0f);

    // The same pointer position again, now without steps. The result is 0.1 + 0.6, not 0.6 on top
    // of the snapped position, since a drag measures from its start and not from the last call.
    gizmo.drag(scene, entity, kFront, target, false);
    EXPECT_NEAR(transform().position.x, 0.1f + 0.6f, 1e-4f);
    EXPECT_NEAR(scene.registry().get<WorldTransformComponent>(entity).matrix[3].x, 0.7f, 1e-4f)
        << "the drag refreshes the world transforms";
    // The start stays as it was at begin(), however many drags follow.
    EXPECT_EQ(gizmo.startTransform().position, glm::vec3(0.1f, 0.0f, 0.0f));
}

TEST_F(TransformGizmoTest, RotateTurnsAboutTheWorldAxisUnderARotatedUnevenlyScaledParent)
{
    // The parent stands on its side (90 degrees about X) and is three times as long
    // along its own Z, which after the turn is world -Y: the axis the child turns about.
    const Entity parent = scene.createEntity("Parent");
    // The uneven scale lies along the axis of the turn, so a world rotation of the child can be
    // stored in its local rotation without shear. Scaled unevenly across that axis, the exact
    // matrix expected below could not be reached.
    TransformComponent& parentTransform = scene.registry().get<TransformComponent>(parent);
    parentTransform.position = {0.5f, 0.0f, 0.0f};
    parentTransform.rotation = {90.0f, 0.0f, 0.0f};
    parentTransform.scale = {1.0f, 1.0f, 3.0f};
    const Entity child = scene.createEntity("Child", Uuid(), parent);
    scene.registry().get<TransformComponent>(child).rotation = {0.0f, 0.0f, 20.0f};
    scene.updateWorldTransforms();
    // Taken before the drag, as both cases are compared with this matrix and not with each other's
    // result.
    const glm::mat4 before = scene.worldMatrix(child);
    const glm::vec3 origin(before[3]);

    // From above, so the Y ring is a circle on the screen.
    const glm::vec3 eye = origin + glm::vec3(0.0f, 5.0f, 0.0f);
    // Turning by -90 degrees about X points the camera's -Z straight down at the child.
    const CameraView above =
        viewFrom(glm::rotate(glm::translate(glm::mat4(1.0f), eye), glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    // The eye is 5 units from the child, so the ring's radius follows from the same formula as
    // kFrontSize.
    const float size = 5.0f * std::tan(glm::radians(30.0f)) * 0.3f;
    // Gives the viewport point at an angle on the Y ring, counted from world +X in the positive
    // sense about +Y. The w of 0 makes the offset a pure direction, and the child's origin is
    // added afterwards.
    const auto ringPoint = [&](float degrees) {
        const glm::vec3 offset = glm::vec3(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 1, 0)) *
                                           glm::vec4(size, 0.0f, 0.0f, 0.0f));
        return pointOf(above, origin + offset);
    };

    gizmo.setMode(GizmoMode::Rotate);
    ASSERT_TRUE(gizmo.begin(scene, child, above, ringPoint(30.0f)));
    ASSERT_EQ(gizmo.activeHandle(), Handle::AxisY);
    struct Case {
        bool snap;
        float expectedDegrees;
    };
    // From 30 to 70 degrees the pointer sweeps 40, which Ctrl rounds to 45. The free case follows
    // within the same drag and must give 40 from the start, not 40 added to the 45.
    for (const Case c : {Case{true, 45.0f}, Case{false, 40.0f}}) {
        SCOPED_TRACE(c.snap ? "with Ctrl" : "without Ctrl");
        gizmo.drag(scene, child, above, ringPoint(70.0f), c.snap);
        // The turn goes on the left, which makes it a turn about the world's axis. Going through
        // mat3 drops the translation but keeps the parent's scale. World +Y is the parent's -Z, so
        // in local terms the child's 20 degrees about Z become -25 with Ctrl and -20 without.
        const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), glm::radians(c.expectedDegrees), glm::vec3(0, 1, 0)) *
                                   glm::mat4(glm::mat3(before));
        const glm::mat4 after = scene.worldMatrix(child);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                EXPECT_NEAR(after[column][row], expected[column][row], 1e-4f) << column << "," << row;
            }
        }
        EXPECT_NEAR(glm::length(glm::vec3(after[3]) - origin), 0.0f, 1e-5f) << "turning does not move it";
    }
}

TEST_F(TransformGizmoTest, ScaleFollowsTheAxisAndTheCentreNeverGoesBelowTheFloor)
{
    gizmo.setMode(GizmoMode::Scale);
    transform().scale = {2.0f, 1.0f, 1.0f};
    scene.updateWorldTransforms();
    // In scale mode the handle follows the entity's own axes; unrotated they are the
    // world's, and the X handle's length does not grow with the entity's scale.
    ASSERT_TRUE(gizmo.begin(scene, entity, kFront, pointOf(kFront, {0.5f * kFrontSize, 0.0f, 0.0f})));
    // The factor is 1 plus the pointer's travel in handle lengths: half a handle gives 1.5, and
    // the scale of 2 becomes 3. It is not the ratio of the two distances from the origin, which
    // would be 2.
    gizmo.drag(scene, entity, kFront, pointOf(kFront, {1.0f * kFrontSize, 0.0f, 0.0f}), false);
    EXPECT_NEAR(transform().scale.x, 2.0f * 1.5f, 1e-3f);
    EXPECT_EQ(transform().scale.y, 1.0f);
    // The first drag has to end before the scale is written by hand, so that the next begin()
    // takes the new values as its start.
    gizmo.end();

    // Three different values show that the centre multiplies every axis by one factor and keeps
    // their proportions.
    transform().scale = {1.0f, 2.0f, 3.0f};
    scene.updateWorldTransforms();
    ASSERT_TRUE(gizmo.begin(scene, entity, kFront, {0.0f, 0.0f}));
    ASSERT_EQ(gizmo.activeHandle(), Handle::Center);
    struct Case {
        std::string name;
        glm::vec2 point;
        bool snap;
        float factor;
    };
    // The factor is 1 - 2 * y for a drag that began at y = 0. At -0.25 it is 1.5; at -0.27 it is
    // 1.54, which Ctrl rounds to 1.5. At 1 and 3 it would be -1 and -5, and the floor of 0.01
    // takes over, so the entity neither collapses to zero nor turns inside out.
    const Case cases[] = {
        {"up a quarter of the viewport", {0.0f, -0.25f}, false, 1.5f},
        {"up with Ctrl: tenths", {0.0f, -0.27f}, true, 1.5f},
        {"down half the viewport: the floor", {0.0f, 1.0f}, false, 0.01f},
        {"far down: still the floor, never negative", {0.0f, 3.0f}, false, 0.01f},
    };
    // The cases share one drag. Each result is the start scale times its own factor, so a case at
    // the floor does not shrink the one after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gizmo.drag(scene, entity, kFront, c.point, c.snap);
        EXPECT_NEAR(transform().scale.x, 1.0f * c.factor, 1e-5f);
        EXPECT_NEAR(transform().scale.y, 2.0f * c.factor, 1e-5f);
        EXPECT_NEAR(transform().scale.z, 3.0f * c.factor, 1e-5f);
    }
}

TEST_F(TransformGizmoTest, ModeSwitchesOnlyOutsideADragAndClearsTheHover)
{
    gizmo.hover(scene, entity, kFront, {0.15f, 0.0f});
    ASSERT_EQ(gizmo.hovered(), Handle::AxisX);
    ASSERT_TRUE(gizmo.begin(scene, entity, kFront, {0.15f, 0.0f}));
    // Ignored during the drag: a new mode would change the meaning of the handle being held.
    gizmo.setMode(GizmoMode::Scale);
    EXPECT_EQ(gizmo.mode(), GizmoMode::Move);
    // The pointer is over the Y handle here, yet the held X handle stays the hovered one and
    // hover() returns false.
    EXPECT_FALSE(gizmo.hover(scene, entity, kFront, {0.0f, -0.2f})) << "no hover while dragging";
    EXPECT_EQ(gizmo.hovered(), Handle::AxisX);

    gizmo.end();
    EXPECT_FALSE(gizmo.active());
    // After the drag the switch takes effect, and the hover is cleared because it named a handle
    // of the old mode.
    gizmo.setMode(GizmoMode::Scale);
    EXPECT_EQ(gizmo.mode(), GizmoMode::Scale);
    EXPECT_EQ(gizmo.hovered(), Handle::None);
    // A begin() that finds no handle returns false and leaves the gizmo inactive.
    EXPECT_FALSE(gizmo.begin(scene, entity, kFront, {0.7f, 0.7f})) << "no handle there";
    EXPECT_FALSE(gizmo.active());
}

TEST_F(TransformGizmoTest, BuildsEachModesShapesAndLightsTheHoveredHandle)
{
    // Each mode has three axis shapes and one box of 36 vertices in the centre. Move adds a
    // 72-vertex shaft and a 96-vertex cone per axis, 540 in all; Rotate comes to 6948 and Scale to
    // 360.
    struct Case {
        GizmoMode mode;
        std::size_t vertices;
    };
    // Cylinders and cones 6 per segment, tori 6 per ring and side, boxes 36.
    for (const Case c :
         {Case{GizmoMode::Move, 3 * (6 * 12 + 6 * 16) + 36}, Case{GizmoMode::Rotate, 3 * (6 * 64 * 6) + 36},
          Case{GizmoMode::Scale, 3 * (6 * 12 + 36) + 36}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        gizmo.setMode(c.mode);
        // build() appends to what it is given, so each mode needs an empty geometry for its count
        // to be exact.
        render::OverlayGeometry geometry;
        gizmo.build(scene, entity, kFront, geometry);
        EXPECT_EQ(geometry.vertices.size(), c.vertices);
    }

    // Vertices store packed colours, so the wanted colour is packed the same way and compared as
    // an integer. Faces shaded by their angle to the camera have other values and do not match.
    const auto has = [](const render::OverlayGeometry& geometry, const glm::vec4& color) {
        const std::uint32_t packed = render::packColor(color);
        return std::any_of(geometry.vertices.begin(), geometry.vertices.end(),
                           [&](const render::OverlayVertex& vertex) { return vertex.color == packed; });
    };
    const glm::vec4 highlight{1.0f, 0.82f, 0.18f, 1.0f};
    const glm::vec4 red{0.92f, 0.26f, 0.22f, 1.0f};
    const glm::vec4 green{0.42f, 0.82f, 0.25f, 1.0f};
    // Scale mode's end boxes face the camera square on, so they keep their colours exactly.
    gizmo.setMode(GizmoMode::Scale);
    // Hovering comes before build(), which takes the highlight from the hover state. The X
    // handle's red must then be gone, while the green of Y stays.
    gizmo.hover(scene, entity, kFront, {0.15f, 0.0f});
    render::OverlayGeometry hovered;
    gizmo.build(scene, entity, kFront, hovered);
    EXPECT_TRUE(has(hovered, highlight));
    EXPECT_FALSE(has(hovered, red));
    EXPECT_TRUE(has(hovered, green));

    ASSERT_TRUE(gizmo.begin(scene, entity, kFront, {0.15f, 0.0f}));
    render::OverlayGeometry dragging;
    gizmo.build(scene, entity, kFront, dragging);
    EXPECT_TRUE(has(dragging, highlight));
    EXPECT_FALSE(has(dragging, green));
    // Fading changes just the alpha, to 0.25, so the full green is missing while the same green at
    // a quarter opacity is present.
    EXPECT_TRUE(has(dragging, glm::vec4(glm::vec3(green), 0.25f))) << "the other handles fade while dragging";

    render::OverlayGeometry none;
    // This number belongs to no entity in the scene; build() then has to leave the geometry empty.
    gizmo.build(scene, Entity{12345}, kFront, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace orvane::editor

#pragma pop_macro("None")
