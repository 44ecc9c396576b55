#pragma once

// A field inside a page that scrolls (a drop-down, a number box, a slider) takes the
// mouse wheel only while it has the focus. Without it, a turn of the wheel over the
// field goes on to the page, which scrolls: a user scrolling a form must not change
// the first field that passes under a still pointer. A focused field steps its value
// as usual; a wheel turn no longer gives a field the focus, a click or Tab does.
// Main thread only.

#include <orvane/appcommon/Export.h>

class QWidget;

namespace orvane::app {

// From now on `field` takes the wheel only while it has the focus.
ORVANE_APPCOMMON_API void takeWheelOnlyWithFocus(QWidget& field);

} // namespace orvane::app
