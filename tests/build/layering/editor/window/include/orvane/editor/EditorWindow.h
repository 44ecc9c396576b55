#pragma once

// The fixture editor's front door, in its own folder above every area.

#include <orvane/editor/Export.h>

namespace orvane::editor {

ORVANE_EDITOR_API int editorWindowValue();

} // namespace orvane::editor
