/*
 * Adds the session's 6 to the widget's width; Main.cpp expects 66.
 */
#include <orvane/collab/Panel.h>
#include <orvane/collab/Session.h>

namespace orvane::collab {

int panelValue()
{
    return kPanelWidth + sessionValue();
}

} // namespace orvane::collab
