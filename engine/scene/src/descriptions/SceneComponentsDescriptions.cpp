// Description of the transform; the scene's other records (identifier, name,
// hierarchy, world transform) have none.

#include <orvane/scene/SceneComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

ComponentDesc describeTransform()
{
    using C = TransformComponent;
    ComponentDesc desc = R::describe<C>("Transform", "Transform");
    // Every entity has a transform from its creation.
    desc.addable = false;
    desc.removable = false;
    desc.fields = {
        withRange(R::field(&C::position, "position", "Position", FieldKind::Vec3), -1000000.0f, 1000000.0f, 0.1f),
        withRange(R::field(&C::rotation, "rotation", "Rotation", FieldKind::Vec3), -36000.0f, 36000.0f, 1.0f),
        withRange(R::field(&C::scale, "scale", "Scale", FieldKind::Vec3), -10000.0f, 10000.0f, 0.05f),
    };
    return desc;
}

} // namespace orvane
