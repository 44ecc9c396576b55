#pragma once

// What the editing model lets into a component field: only values that scene files
// and scene patches, and so the undo history, carry back unchanged. Their readers
// put the field's default in place of any value that does not fit the field
// (valueFitsField), so a value the model kept that they would not keep comes back
// from an undo as something else. A number beyond the field's range is brought to
// the nearest bound; what no bound mends (a value of another kind, a number that is
// not finite, an option the field does not have, text that is not UTF-8, which no
// save or patch text can hold) is refused with the reason.

#include <orvane/core/Error.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Fwd.h>

namespace orvane::editor {

// `value` as the field may hold it, or why it cannot hold it.
Result<FieldValue> fitToField(const FieldDesc& field, const FieldValue& value);

// Mends every field of the entity's described components whose value a reader would
// not keep: a number beyond its range goes to the bound, anything else to the
// field's default, as the reader would put it. Returns whether it wrote anything.
bool fitEntityFields(Scene& scene, Entity entity);

} // namespace orvane::editor
