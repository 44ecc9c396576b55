#pragma once

// The pieces every dialog repeats, in the theme's look: a title, a caption over a
// group of fields, a grey explanatory label, an error line that stays hidden until
// there is something to say, and the OK/Cancel buttons whose OK is the default.
// The labels are returned without a parent, the buttons inside their dialog; the
// layout they are added to takes them. Texts are shown as plain text, so outside text
// (names, paths) cannot inject markup. Beside them, the box that lists a view's mouse
// and keys.
//
// GUI thread only.

#include <span>
#include <utility>

#include <QDialogButtonBox>
#include <QString>

#include <orvane/appcommon/Export.h>

class QDialog;
class QLabel;
class QWidget;

namespace orvane::app {

class WrappingLabel;

// A dialog's or page's title, large and bright.
ORVANE_APPCOMMON_API QLabel* headingLabel(const QString& text);

// A caption over a group of fields.
ORVANE_APPCOMMON_API QLabel* sectionLabel(const QString& text);

// Grey secondary text on one line; word wrap is the caller's choice.
ORVANE_APPCOMMON_API QLabel* mutedLabel(const QString& text);

// Grey secondary text that wraps, inside a word too long for a line as well: for texts
// that hold a path, which must not widen their window.
ORVANE_APPCOMMON_API WrappingLabel* mutedWrappingLabel(const QString& text);

// A red, word-wrapped line named "error", hidden until showError gives it a text.
ORVANE_APPCOMMON_API QLabel* errorLine();

// Shows `text` on an error line, or hides the line when `text` is empty.
ORVANE_APPCOMMON_API void showError(QLabel& line, const QString& text);

// OK, reading `okText`, and Cancel, for the caller's layout. OK is the dialog's
// default, which the theme fills with the accent: Return in a field that does not
// take Return itself presses it, whatever other push buttons (a Browse…) the dialog
// holds, and presses nothing while OK is disabled; a button that has the focus takes
// Return (and the fill) only while it has it. OK calls the dialog's accept(), which
// may refuse to close; Cancel its reject(). `okButton` is the standard button that
// plays OK: Save in a dialog that saves, so the platform places it as one.
ORVANE_APPCOMMON_API QDialogButtonBox*
okCancelButtons(QDialog& dialog, const QString& okText,
                QDialogButtonBox::StandardButton okButton = QDialogButtonBox::Ok);

// A box at `parent` that lists the mouse and keys of a view, one row per control:
// its keys in bold beside what they do, both translated in `context` (the caller's
// class name, as its tr() does). Returns when the user closes it.
ORVANE_APPCOMMON_API void showControls(QWidget* parent, const QString& title,
                                       std::span<const std::pair<const char*, const char*>> rows, const char* context);

} // namespace orvane::app
