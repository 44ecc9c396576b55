#pragma once

// The fixture editor's panels, on the widgets and the editing model.

#include <orvane/panels/Export.h>

namespace orvane::editor {

ORVANE_PANELS_API int panelValue();

} // namespace orvane::editor
