// Description of the camera.

#include <orvane/scene/CameraComponent.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

// These ranges lie inside the limits of makeCameraView (1 to 179 degrees, near plane from 0.0001),
// so a value within them reaches the projection without being clamped.
ComponentDesc describeCamera()
{
    using C = CameraComponent;
    ComponentDesc desc = R::describe<C>("Camera", "Camera");
    desc.fields = {
        withRange(R::field(&C::fov, "fov", "Field of View", FieldKind::Float), 5.0f, 170.0f, 0.5f),
        withRange(R::field(&C::near, "near", "Near Plane", FieldKind::Float), 0.001f, 100.0f, 0.01f),
        R::field(&C::primary, "primary", "Primary", FieldKind::Bool),
    };
    return desc;
}

} // namespace orvane
