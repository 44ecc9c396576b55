#pragma once

// Text typed into a field and not yet confirmed with Return (a line or a number box
// that has the keyboard focus) is confirmed as leaving the field would confirm it: a
// line reports editingFinished, a number box takes the number typed. The field keeps
// the focus when it is still there afterwards. For a way out of a window, and for
// anything that takes the scene as it is: the user's typing goes in first. Nothing
// happens when the focus lies outside `area`. Main thread only.

#include <orvane/widgets/Export.h>

class QWidget;

namespace orvane::editor {

ORVANE_WIDGETS_API void finishTypingIn(QWidget& area);

} // namespace orvane::editor
