/*
 * Adds the editing model's 4 to its own 40, giving 44.
 */
#include <orvane/editor/Context.h>
#include <orvane/widgets/Widget.h>

namespace orvane::editor {

int widgetValue()
{
    return 40 + contextValue();
}

} // namespace orvane::editor
