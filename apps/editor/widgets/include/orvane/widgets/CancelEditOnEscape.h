#pragma once

// Escape in a field that edits a stored value (a text line or a number box) cancels
// the edit in progress: the field shows the stored value again, writes nothing, and
// keeps the focus; leaving it afterwards writes nothing either, as if it had never
// been typed in. The key is taken only when it cancelled something; otherwise it goes
// on to the field's parents, so Escape still closes a dialog. Main thread only.

#include <functional>

#include <orvane/widgets/Export.h>

class QWidget;

namespace orvane::editor {

// `field` is a QLineEdit or a QAbstractSpinBox; `showStored` puts the stored value
// into it without writing it, as a refresh does, and lives as long as the field.
ORVANE_WIDGETS_API void cancelEditOnEscape(QWidget& field, std::function<void()> showStored);

} // namespace orvane::editor
