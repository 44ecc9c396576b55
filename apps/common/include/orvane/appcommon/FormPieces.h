#pragma once

// The pieces every dialog and settings page repeats, in the theme's look: a grey
// explanatory label, a section caption, an error line that stays hidden until there
// is something to say, and the OK/Cancel row whose OK is the accent button. The
// widgets are returned without a parent; the layout they are added to takes them.
// Texts are shown as plain text, so outside text (names, paths) cannot inject markup.
//
// GUI thread only.

#include <QString>

#include <orvane/appcommon/Export.h>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QLabel;

namespace orvane::app {

// Grey, word-wrapped secondary text.
ORVANE_APPCOMMON_API QLabel* mutedLabel(const QString& text);

// A small upper-case grey caption over a group of fields.
ORVANE_APPCOMMON_API QLabel* sectionLabel(const QString& text);

// A red, word-wrapped line named "error", hidden until showError gives it a text.
ORVANE_APPCOMMON_API QLabel* errorLine();

// Shows `text` on an error line, or hides the line when `text` is empty.
ORVANE_APPCOMMON_API void showError(QLabel& line, const QString& text);

// Adds OK (reading `okText`, the accent and default button) and Cancel to `layout`.
// OK calls the dialog's accept(), which may refuse to close; Cancel its reject().
ORVANE_APPCOMMON_API QDialogButtonBox* addOkCancel(QDialog& dialog, QBoxLayout& layout, const QString& okText);

} // namespace orvane::app
