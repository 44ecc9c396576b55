/*
 * Resolves the identifier afresh on each call and runs the setter only when both the entity and
 * its component are there.
 */
#include "FieldWrite.h"

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

bool writeField(Scene& scene, Uuid id, const ComponentDesc& component, const FieldDesc& field, const FieldValue& value)
{
    const Entity entity = scene.findByUuid(id);
    if (entity == nullEntity || !component.has(scene.registry(), entity)) {
        return false;
    }
    field.set(scene.registry(), entity, value);
    return true;
}

} // namespace orvane::editor
