/*
 * Supplies the constant 4 that widgetValue() and panelValue() both add.
 */
#include <orvane/editor/Context.h>

namespace orvane::editor {

int contextValue()
{
    return 4;
}

} // namespace orvane::editor
