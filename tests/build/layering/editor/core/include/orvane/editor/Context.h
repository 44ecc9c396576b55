#pragma once

// The fixture editor's editing model: its lowest floor, under the front door's
// prefix and export macro.

#include <orvane/editor/Export.h>

namespace orvane::editor {

ORVANE_EDITOR_API int contextValue();

} // namespace orvane::editor
