/*
 * Lets the pointer move, rotate or scale one entity through three axis handles, with a centre
 * handle added in scale mode. hover() and begin() derive a Frame (origin, axes, size) from the
 * entity and let pick() compare the pointer with the handles in the screen measure. begin() stores
 * the frame, transform, parent matrix and pointer, and drag() computes its result from that stored
 * start rather than from the previous drag, so rounding does not pile up. A drag runs from a
 * begin() that returned true to end(); in between, the mode and the hovered handle stay fixed.
 * build() draws the same frame that picking uses.
 */
#include <orvane/panels/TransformGizmo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/ext/quaternion_geometric.hpp>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/Quaternions.h>
#include <orvane/core/MathUtils.h>
#include <orvane/render/OverlayBuilder.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldPose.h>

#include "viewport/ViewMath.h"

#pragma push_macro("None")
#undef None

namespace orvane::editor {
namespace {

// Pick radii are in the screen measure, where 1 is half the viewport's height: in a viewport 1000
// pixels high, 0.045 is 22.5 pixels.
constexpr float kGizmoPickRadius = 0.045f;
constexpr float kGizmoCenterPickRadius = 0.0585f;
// Distances closer than this are a tie, which the earlier axis wins: an axis seen
// end-on and its neighbours all start at the origin, and rounding must not choose.
constexpr float kGizmoTie = 1e-6f;
constexpr float kGizmoScreenShare = 0.3f; // of half the viewport's height, per axis handle
constexpr int kGizmoRingSamples = 64;
constexpr float kGizmoSnapAngle = 0.2617994f; // 15 degrees
// The move step is in world units and the scale step is in units of the factor; both count from
// the state at begin(), not from a grid fixed in the world.
constexpr float kGizmoMoveSnap = 0.25f;
constexpr float kGizmoScaleSnap = 0.1f;
constexpr float kGizmoMinimumScaleFactor = 0.01f;

const glm::vec4 kGizmoAxisColors[3] = {
    {0.92f, 0.26f, 0.22f, 1.0f},
    {0.42f, 0.82f, 0.25f, 1.0f},
    {0.26f, 0.5f, 0.98f, 1.0f},
};
constexpr glm::vec4 kGizmoCenterColor{0.86f, 0.88f, 0.92f, 1.0f};
constexpr glm::vec4 kGizmoHighlightColor{1.0f, 0.82f, 0.18f, 1.0f};
constexpr float kGizmoDimmedAlpha = 0.25f;

using GizmoHandle = TransformGizmo::Handle;

// Relies on the three axis handles having the values 1 to 3 in axis order; gizmoAxisIndex() is the
// inverse and is meaningful only for those three.
GizmoHandle gizmoAxisHandle(int axis)
{
    return static_cast<GizmoHandle>(axis + 1);
}
int gizmoAxisIndex(GizmoHandle handle)
{
    return static_cast<int>(handle) - 1;
}

glm::vec3 gizmoWorldPosition(const Scene& scene, Entity entity)
{
    return glm::vec3(scene.worldMatrix(entity)[3]);
}

// The size grows with distance, so the gizmo keeps its share of the screen: at distance 10 with a
// 90 degree field of view it is 10 * 1 * 0.3 = 3 units. The floor of two near-plane distances
// keeps the size above zero when the camera sits on the origin, and scaling in drag() divides by
// it.
float gizmoFrameSize(const glm::vec3& origin, const CameraView& view)
{
    const float distance = std::max(glm::length(view.position - origin), 2.0f * view.nearPlane);
    return distance * std::tan(view.fovY * 0.5f) * kGizmoScreenShare;
}

// Two unit vectors spanning the plane perpendicular to `axis`.
void gizmoRingBasis(const glm::vec3& axis, glm::vec3& u, glm::vec3& v)
{
    // Crossing a nearly vertical axis with Y would give a vector close to zero, so X stands in as
    // the reference there. With a unit `axis`, u and v are then both of unit length.
    const glm::vec3 reference = std::abs(axis.y) >= 0.99f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    u = glm::normalize(glm::cross(axis, reference));
    v = glm::cross(axis, u);
}

// Where the pointer ray meets the plane through `origin` perpendicular to `axis`, as
// a unit direction from the origin; none when the ray runs along the plane, the hit
// lies behind the ray or on the origin.
std::optional<glm::vec3> gizmoPlaneDirection(const glm::vec3& origin, const glm::vec3& axis, const CameraView& view,
                                             glm::vec2 point)
{
    const Ray ray = rayFromNdc(view, point);
    const float facing = glm::dot(ray.direction, axis);
    if (std::abs(facing) <= 0.0001f) {
        return std::nullopt;
    }
    // Example: a ray from (0, 5, 0) pointing down meets the plane through the origin with normal Y
    // at t = -5 / -1 = 5.
    const float t = glm::dot(origin - ray.origin, axis) / facing;
    if (t <= 0.0f) {
        return std::nullopt;
    }
    const glm::vec3 offset = ray.origin + ray.direction * t - origin;
    const float length = glm::length(offset);
    if (length <= 1e-6f) {
        return std::nullopt;
    }
    return offset / length;
}

glm::vec4 gizmoWithAlpha(glm::vec4 color, float alpha)
{
    color.a = alpha;
    return color;
}

} // namespace

// Ignored during a drag, because drag() reads the start values according to mode_. The hover is
// cleared since a handle of the old mode, such as the centre, may not exist in the new one.
void TransformGizmo::setMode(GizmoMode mode)
{
    if (active()) {
        return;
    }
    mode_ = mode;
    hovered_ = Handle::None;
}

// Only scale mode replaces the frame's default axes with the entity's own directions, because the
// scale components act along those.
TransformGizmo::Frame TransformGizmo::frameFor(const Scene& scene, Entity entity, const CameraView& view) const
{
    Frame frame;
    const glm::mat4 world = scene.worldMatrix(entity);
    frame.origin = glm::vec3(world[3]);
    if (mode_ == GizmoMode::Scale) {
        for (int axis = 0; axis < 3; ++axis) {
            const glm::vec3 column(world[axis]);
            const float length = glm::length(column);
            // A collapsed axis keeps its default direction instead of being divided by a length
            // near zero.
            if (length >= 1e-8f) {
                frame.axes[axis] = column / length;
            }
        }
    }
    frame.size = gizmoFrameSize(frame.origin, view);
    return frame;
}

TransformGizmo::Handle TransformGizmo::pick(const Frame& frame, const CameraView& view, glm::vec2 point) const
{
    // Without a projected origin no handle can be measured, so nothing is picked.
    const std::optional<glm::vec2> origin = projectToScreen(view, frame.origin);
    if (!origin) {
        return Handle::None;
    }
    const glm::vec2 pointer = pointToScreen(view, point);
    // The centre is tested first: all three axis segments start at the origin and would otherwise
    // claim the pointer there.
    if (mode_ == GizmoMode::Scale && glm::length(pointer - *origin) <= kGizmoCenterPickRadius) {
        return Handle::Center;
    }
    Handle best = Handle::None;
    // Starting at the pick radius rejects any handle that is farther from the pointer than that.
    float bestDistance = kGizmoPickRadius;
    for (int axis = 0; axis < 3; ++axis) {
        float distance = std::numeric_limits<float>::infinity();
        if (mode_ == GizmoMode::Rotate) {
            glm::vec3 u;
            glm::vec3 v;
            gizmoRingBasis(frame.axes[axis], u, v);
            std::optional<glm::vec2> previous;
            // The loop includes k = 64, which repeats the angle of k = 0 and so closes the ring
            // with its last chord.
            for (int k = 0; k <= kGizmoRingSamples; ++k) {
                const float angle = float(k) * 2.0f * kPi / float(kGizmoRingSamples);
                const std::optional<glm::vec2> sample =
                    projectToScreen(view, frame.origin + (u * std::cos(angle) + v * std::sin(angle)) * frame.size);
                // A sample that does not project drops only the two chords touching it, so the
                // visible part of a ring can still be picked.
                if (previous && sample) {
                    distance = std::min(distance, distanceToSegment(pointer, *previous, *sample));
                }
                previous = sample;
            }
        } else if (const std::optional<glm::vec2> end =
                       projectToScreen(view, frame.origin + frame.axes[axis] * frame.size)) {
            // The whole segment from the origin counts, although build() starts the drawn shaft at
            // 0.12 of the size. If the end does not project, the distance stays infinite and the
            // axis cannot win.
            distance = distanceToSegment(pointer, *origin, *end);
        }
        // Later axes must be closer by more than the tie margin: after 0.0200000 for X, a distance
        // of 0.0199995 for Y leaves X chosen.
        if (distance < bestDistance - (best == Handle::None ? 0.0f : kGizmoTie)) {
            bestDistance = distance;
            best = gizmoAxisHandle(axis);
        }
    }
    return best;
}

// Finds the point on the axis line closest to the pointer ray and returns its signed distance from
// `origin`; both directions must be unit vectors. For the X axis through the origin and a ray from
// (3, 0, 5) along -Z, w is (-3, 0, -5) and b is 0, so the result is 3.
std::optional<float> TransformGizmo::axisParameter(const glm::vec3& origin, const glm::vec3& direction,
                                                   const CameraView& view, glm::vec2 point)
{
    const Ray ray = rayFromNdc(view, point);
    const glm::vec3 w = origin - ray.origin;
    const float b = glm::dot(direction, ray.direction);
    // This is the squared sine of the angle between axis and ray. Below 1e-5, about 0.18 degrees,
    // the two are nearly parallel and the closest point is not usable.
    const float denominator = 1.0f - b * b;
    if (denominator < 1e-5f) {
        return std::nullopt;
    }
    return (b * glm::dot(w, ray.direction) - glm::dot(direction, w)) / denominator;
}

bool TransformGizmo::hover(const Scene& scene, Entity entity, const CameraView& view, glm::vec2 point)
{
    if (active()) {
        return false;
    }
    // An invalid entity counts as no handle, which also clears a highlight left from before. The
    // result tells the caller whether the highlight changed.
    const Handle handle = scene.isValid(entity) ? pick(frameFor(scene, entity, view), view, point) : Handle::None;
    const bool changed = handle != hovered_;
    hovered_ = handle;
    return changed;
}

void TransformGizmo::clearHover()
{
    if (!active()) {
        hovered_ = Handle::None;
    }
}

// Returns false without touching any state when the entity has no transform or the pointer is on
// no handle.
bool TransformGizmo::begin(const Scene& scene, Entity entity, const CameraView& view, glm::vec2 point)
{
    const TransformComponent* transform = scene.registry().tryGet<TransformComponent>(entity);
    if (transform == nullptr) {
        return false;
    }
    const Frame frame = frameFor(scene, entity, view);
    const Handle handle = pick(frame, view, point);
    if (handle == Handle::None) {
        return false;
    }
    active_ = handle;
    hovered_ = handle;
    startFrame_ = frame;
    startTransform_ = *transform;
    // An entity without a parent matrix gets the identity, so its local space is world space.
    startParentWorld_ = parentWorldMatrix(scene, entity).value_or(glm::mat4(1.0f));
    startPoint_ = point;
    startParameter_ = 0.0f;
    // Reset so that a rotation whose start ray misses the plane does not use the direction of an
    // earlier drag.
    startDirectionValid_ = false;
    if (handle == Handle::Center) {
        return true;
    }
    const glm::vec3& axis = frame.axes[gizmoAxisIndex(handle)];
    if (mode_ == GizmoMode::Rotate) {
        if (const std::optional<glm::vec3> direction = gizmoPlaneDirection(frame.origin, axis, view, point)) {
            startDirection_ = *direction;
            startDirectionValid_ = true;
        }
    } else if (const std::optional<float> parameter = axisParameter(frame.origin, axis, view, point)) {
        startParameter_ = *parameter;
    }
    return true;
}

void TransformGizmo::drag(Scene& scene, Entity entity, const CameraView& view, glm::vec2 point, bool snap)
{
    if (!active()) {
        return;
    }
    TransformComponent* transform = scene.registry().tryGet<TransformComponent>(entity);
    if (transform == nullptr) {
        return;
    }
    const bool center = active_ == Handle::Center;
    // The index 0 for the centre only keeps `axis` bound to a valid element; the centre's branch
    // does not read it.
    const int index = center ? 0 : gizmoAxisIndex(active_);
    const glm::vec3& axis = startFrame_.axes[index];
    switch (mode_) {
    case GizmoMode::Move: {
        const std::optional<float> t = axisParameter(startFrame_.origin, axis, view, point);
        if (!t) {
            return;
        }
        // Measuring from the grabbed point keeps the entity from jumping to the pointer. Grabbed
        // at 0.8 and now at 1.9, the delta is 1.1, which snaps to 4 steps of 0.25, so 1.0.
        float delta = *t - startParameter_;
        if (snap) {
            delta = std::round(delta / kGizmoMoveSnap) * kGizmoMoveSnap;
        }
        setWorldPose(*transform, startParentWorld_, startFrame_.origin + axis * delta);
        break;
    }
    case GizmoMode::Rotate: {
        // Without a start direction there is no angle to measure from, so the rotation stays as it
        // is.
        if (!startDirectionValid_) {
            return;
        }
        const std::optional<glm::vec3> current = gizmoPlaneDirection(startFrame_.origin, axis, view, point);
        if (!current) {
            return;
        }
        // The cross product along the axis gives the sine and the dot product the cosine, so atan2
        // yields a signed angle between -180 and 180 degrees. From X to Y about Z it is +90. With
        // snapping, 40 degrees becomes 45.
        float angle =
            std::atan2(glm::dot(glm::cross(startDirection_, *current), axis), glm::dot(startDirection_, *current));
        if (snap) {
            angle = std::round(angle / kGizmoSnapAngle) * kGizmoSnapAngle;
        }
        // Rotating about the world axis whatever the parents: the parent's rotation
        // (its scale left out) takes the axis into the parent's space.
        const glm::quat parent = decomposeTransform(startParentWorld_).rotation;
        const glm::quat start = normalizedOrIdentity(eulerDegreesToQuat(startTransform_.rotation));
        const glm::quat turn = glm::angleAxis(angle, axis);
        // Read from right to left: the start rotation, up into world space through the parent, the
        // turn there, and back into the parent's space. Multiplied by the parent again this equals
        // turn * parent * start, a pure world-space turn of the starting pose.
        transform->rotation = eulerDegreesFromQuat(glm::inverse(parent) * turn * parent * start);
        break;
    }
    case GizmoMode::Scale: {
        float factor = 1.0f;
        if (center) {
            factor = 1.0f + 2.0f * (startPoint_.y - point.y);
        } else {
            const std::optional<float> t = axisParameter(startFrame_.origin, axis, view, point);
            if (!t) {
                return;
            }
            // Dragging by one handle length adds 1 to the factor. With a size of 2, a start
            // parameter of 1.6 and a current one of 2.6, the factor is (1 + 2) / 2 = 1.5.
            factor = (*t - startParameter_ + startFrame_.size) / startFrame_.size;
        }
        if (snap) {
            factor = std::round(factor / kGizmoScaleSnap) * kGizmoScaleSnap;
        }
        // The clamp comes after snapping, which can round to zero: 0.04 snaps to 0 and ends as
        // 0.01. The scale therefore neither vanishes nor changes sign.
        factor = std::max(factor, kGizmoMinimumScaleFactor);
        if (center) {
            transform->scale = startTransform_.scale * factor;
        } else {
            transform->scale[index] = startTransform_.scale[index] * factor;
        }
        break;
    }
    }
    // Refreshes the world matrices, from which build() takes the gizmo's origin.
    scene.updateWorldTransforms();
}

// hovered_ is left alone, so the released handle stays highlighted until the next hover(),
// clearHover() or mode change.
void TransformGizmo::end()
{
    active_ = Handle::None;
}

void TransformGizmo::build(const Scene& scene, Entity entity, const CameraView& view,
                           render::OverlayGeometry& geometry) const
{
    if (!scene.isValid(entity)) {
        return;
    }
    Frame frame;
    // During a drag the axes stay as they were at begin(), while the origin follows the entity and
    // the size is computed again for the current view.
    if (active()) {
        frame = startFrame_;
        frame.origin = gizmoWorldPosition(scene, entity);
        frame.size = gizmoFrameSize(frame.origin, view);
    } else {
        frame = frameFor(scene, entity, view);
    }
    const bool dragging = active();
    const auto colorOf = [&](Handle handle, const glm::vec4& base) {
        // The held handle is highlighted; the hover counts only when nothing is held. During a
        // drag the other handles are dimmed to an alpha of 0.25.
        if (handle == active_ || (!dragging && handle == hovered_)) {
            return kGizmoHighlightColor;
        }
        return dragging ? gizmoWithAlpha(base, kGizmoDimmedAlpha) : base;
    };

    render::OverlayBuilder builder(geometry, viewForward(view));
    const glm::vec3& o = frame.origin;
    const float s = frame.size;
    for (int index = 0; index < 3; ++index) {
        const glm::vec3& a = frame.axes[index];
        const glm::vec4 color = colorOf(gizmoAxisHandle(index), kGizmoAxisColors[index]);
        switch (mode_) {
        case GizmoMode::Move:
            builder.cylinder(o + a * 0.12f * s, o + a * 0.76f * s, 0.024f * s, color, 12);
            builder.cone(o + a * 0.76f * s, o + a * s, 0.07f * s, color, 16);
            break;
        case GizmoMode::Rotate: {
            const bool thick = gizmoAxisHandle(index) == active_ || gizmoAxisHandle(index) == hovered_;
            // The ring's radius equals the frame size, the same circle that pick() samples.
            builder.torus(o, a, s, (thick ? 0.032f : 0.02f) * s, color, 64, 6);
            break;
        }
        case GizmoMode::Scale:
            builder.cylinder(o + a * 0.12f * s, o + a * 0.84f * s, 0.022f * s, color, 12);
            builder.orientedBox(o + a * 0.9f * s, frame.axes, 0.055f * s, color);
            break;
        }
    }
    // The centre boxes of move and rotate mode are no handle, so they never light up.
    const glm::vec4 plainCenter = dragging ? gizmoWithAlpha(kGizmoCenterColor, kGizmoDimmedAlpha) : kGizmoCenterColor;
    switch (mode_) {
    case GizmoMode::Move:
        builder.box(o, glm::vec3(0.04f * s), plainCenter);
        break;
    case GizmoMode::Rotate:
        builder.box(o, glm::vec3(0.03f * s), plainCenter);
        break;
    case GizmoMode::Scale:
        // In scale mode the centre box is a real handle, so it goes through colorOf() and can be
        // highlighted or dimmed like the axes.
        builder.orientedBox(o, frame.axes, 0.07f * s, colorOf(Handle::Center, kGizmoCenterColor));
        break;
    }
}

} // namespace orvane::editor

#pragma pop_macro("None")
