#pragma once

// The widget that edits one reflected field, chosen by the field's kind: a check box,
// a number box (with a slider for a float range inside 0..1), an X/Y/Z row of number
// boxes with scrub labels, a colour swatch, a text line, a choice box or an asset row.
// A number box takes whatever number is typed and, on Return or on leaving it, fits
// it into the field's range (the nearest value the range holds) before writing it.
// The widgets know nothing of scenes, undo or files: they read through the getter
// and call the setter at every user change; what a write means is the caller's.
// A vector or colour write carries the stored value with only the components the
// user changed replaced: the others stay exactly as stored, not as the boxes or the
// swatch round them for display (a colour channel is only brought into 0..1).
//
// A drop-down, number box or slider takes the mouse wheel only while it has the focus:
// a turn over one without it scrolls the form it sits in. A number box or text line
// with nothing typed since its value was last shown or written leaves the Undo and
// Redo keys to its window, so Ctrl+Z right after Return undoes what Return wrote.
//
// Refresh callbacks re-read the value and show it without calling the setter, and
// leave a widget alone while it holds text the user typed and has not yet written (or
// has its list open); a focused field with nothing typed shows the new value. They
// point at the widgets directly: the owner drops them with the widgets. Main thread
// only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <orvane/scene/FieldDesc.h>
#include <orvane/widgets/Export.h>

class QWidget;

namespace orvane::editor {

// Lets the user choose an asset for the field; gets the asking widget (parent for
// any dialog) and the field; returns the chosen path, or nothing when cancelled.
using AssetPicker = std::function<std::optional<std::string>(QWidget*, const FieldDesc&)>;
using FieldGetter = std::function<FieldValue()>;
using FieldSetter = std::function<void(const FieldValue&)>;
using Refreshers = std::vector<std::function<void()>>;

// A new widget without a parent, filled from one read of the getter. Appends one
// refresh callback per widget (two for a float with a slider, none for an unknown
// kind) to `refreshers`. `desc` must outlive the widget; the getter must return the
// kind's alternative. An empty picker disables an asset row's choose button.
ORVANE_WIDGETS_API QWidget* createFieldEditor(const FieldDesc& desc, FieldGetter getter, FieldSetter setter,
                                              Refreshers& refreshers, const AssetPicker& pickAsset);

} // namespace orvane::editor
