#pragma once

// The one place where the editing model and its field command write a component
// field of an entity named by its identifier. Missing entities and entities
// without the component are skipped: undo steps outlive the entities they name.

#include <orvane/core/Uuid.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Fwd.h>

namespace orvane::editor {

// Writes `value` through the field's setter when the scene has an entity with `id`
// and that entity has the component; returns whether it wrote.
bool writeField(Scene& scene, Uuid id, const ComponentDesc& component, const FieldDesc& field, const FieldValue& value);

} // namespace orvane::editor
