#pragma once

// The fixture editor's shared widgets, on the editing model.

#include <orvane/widgets/Export.h>

namespace orvane::editor {

ORVANE_WIDGETS_API int widgetValue();

} // namespace orvane::editor
