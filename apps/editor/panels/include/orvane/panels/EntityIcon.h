#pragma once

// The picture of an entity in the hierarchy, the inspector's header and quick open,
// chosen by its components: a light ("sun" for a directional one, else "light"),
// then a camera, then a mesh by its primitive, then "hierarchy" for a parent and
// "entity" for anything else. Main thread only (icons are GUI objects).

#include <QIcon>
#include <QString>

#include <orvane/panels/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane::editor {

// The theme icon's name.
ORVANE_PANELS_API QString entityIconName(const Scene& scene, Entity entity);
ORVANE_PANELS_API QIcon entityIcon(const Scene& scene, Entity entity);

} // namespace orvane::editor
