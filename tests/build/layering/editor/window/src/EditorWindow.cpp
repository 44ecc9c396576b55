/*
 * Reaches widgets and context only through the panel: 5000 + 448 = 5448.
 */
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/Panel.h>

namespace orvane::editor {

int editorWindowValue()
{
    return 5000 + panelValue();
}

} // namespace orvane::editor
