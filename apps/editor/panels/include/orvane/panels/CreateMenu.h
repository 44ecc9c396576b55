#pragma once

// The create-entity entries every editor surface offers (the hierarchy's "+" button
// and context menu, the window's Create menu): an empty entity, primitives, physics
// bodies, lights, effects and a camera, each a preset of components and transform
// values. Choosing one creates its entity through the editing model as one undo
// step named "Create <name>" and selects it; without a scene nothing happens, in play
// mode the entity joins the running copy unrecorded. Main thread only.

#include <orvane/panels/Export.h>

class QMenu;

namespace orvane::editor {

class EditorContext;

// Appends the entries (it does not clear the menu): "Empty Entity", the primitives, a
// "Physics" sub-menu, the lights with an "Effects" sub-menu, and "Camera". With
// `asChild` the new entity goes under the primary selected entity when there is one.
ORVANE_PANELS_API void populateCreateMenu(QMenu& menu, EditorContext& context, bool asChild);

} // namespace orvane::editor
