/*
 * Counts the context twice, directly and through the widget: 400 + 44 + 4 = 448.
 */
#include <orvane/editor/Context.h>
#include <orvane/panels/Panel.h>
#include <orvane/widgets/Widget.h>

namespace orvane::editor {

int panelValue()
{
    return 400 + widgetValue() + contextValue();
}

} // namespace orvane::editor
