#pragma once

// The viewport's move, rotate and scale handle for one entity. It knows nothing of
// the selection or the undo history: its owner asks it each frame for its shapes,
// on pointer movement which handle is under the pointer, and starts, continues and
// ends drags through it; the drag writes the entity's transform component directly
// (so the scene shows it live) and the owner commits the change afterwards against
// startTransform(). Its size on screen is constant: a handle spans 0.3 of half the
// viewport's height whatever the distance.
//
// Points are normalised viewport coordinates (-1..1, y downwards). Picking measures
// in normalised device space with x scaled by the aspect ratio (1 unit = half the
// viewport's height); a handle is picked within 0.045 of it, the earlier axis
// winning ties, the scale centre within 0.0585 of the origin.
//
// States: idle (hover updates the hovered handle) -> dragging (after a begin that hit
// a handle; hover and setMode are ignored) -> idle (end). Nothing fails: an invalid
// entity, an origin behind the camera or a pointer ray parallel to the axis makes the
// call do nothing. A plain value of the main thread.

#include <array>
#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/panels/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane {
struct CameraView;
}

namespace orvane::render {
struct OverlayGeometry;
}

// X11 defines None as a macro; the handle enumeration below names a value None.
#pragma push_macro("None")
#undef None

namespace orvane::editor {

enum class GizmoMode : std::int32_t { Move = 0, Rotate = 1, Scale = 2 };

class ORVANE_PANELS_API TransformGizmo {
public:
    enum class Handle : std::int32_t { None = 0, AxisX = 1, AxisY = 2, AxisZ = 3, Center = 4 };

    // Where the handles are: the origin, one unit axis per handle and the world
    // length of an axis handle.
    struct Frame {
        glm::vec3 origin{0.0f};
        std::array<glm::vec3, 3> axes{glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                                      glm::vec3(0.0f, 0.0f, 1.0f)};
        float size = 1.0f;
    };

    // Ignored while a drag runs; otherwise switches and clears the hovered handle.
    void setMode(GizmoMode mode);
    GizmoMode mode() const { return mode_; }
    bool active() const { return active_ != Handle::None; }
    Handle hovered() const { return hovered_; }
    Handle activeHandle() const { return active_; }
    // The entity's transform when the drag began.
    const TransformComponent& startTransform() const { return startTransform_; }

    // The hovered handle becomes the one under the point; true when it changed.
    // False, and nothing changes, while a drag runs.
    bool hover(const Scene& scene, Entity entity, const CameraView& view, glm::vec2 point);
    // No handle is hovered any more (the pointer went away); ignored while a drag runs.
    void clearHover();
    // Starts a drag when a handle is under the point; false otherwise.
    bool begin(const Scene& scene, Entity entity, const CameraView& view, glm::vec2 point);
    // Applies the drag to the entity's transform, in steps when `snap` is set (0.25
    // units, 15 degrees, a tenth of the scale), then refreshes the world transforms.
    void drag(Scene& scene, Entity entity, const CameraView& view, glm::vec2 point, bool snap);
    void end();

    // Appends the handles' shapes for the entity (nothing for an invalid one).
    void build(const Scene& scene, Entity entity, const CameraView& view, render::OverlayGeometry& geometry) const;

private:
    Frame frameFor(const Scene& scene, Entity entity, const CameraView& view) const;
    Handle pick(const Frame& frame, const CameraView& view, glm::vec2 point) const;
    // The parameter along the line origin + t * direction closest to the pointer ray.
    static std::optional<float> axisParameter(const glm::vec3& origin, const glm::vec3& direction,
                                              const CameraView& view, glm::vec2 point);

    GizmoMode mode_ = GizmoMode::Move;
    Handle hovered_ = Handle::None;
    Handle active_ = Handle::None;
    Frame startFrame_;
    TransformComponent startTransform_;
    glm::mat4 startParentWorld_{1.0f};
    float startParameter_ = 0.0f;
    glm::vec3 startDirection_{0.0f};
    bool startDirectionValid_ = false;
    glm::vec2 startPoint_{0.0f};
};

} // namespace orvane::editor

#pragma pop_macro("None")
