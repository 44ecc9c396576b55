#pragma once

// Text from outside (file, folder, scene and participant names, paths, and messages
// that quote them) shown as the characters it holds. Wherever a text's format is not
// set (a tool tip, a label, a message box) Qt shows a text that looks like HTML as
// rich text, and rich text reads the source of an <img> tag from a local file: a name
// could make a window read any file, and hang on a FIFO or fill memory from a device.
// Labels that show outside text set Qt::PlainText; tool tips and message boxes, whose
// format cannot be set, go through these.
//
// GUI thread only.

#include <QMessageBox>
#include <QString>

#include <orvane/appcommon/Export.h>

class QWidget;

namespace orvane::app {

// `text` as a tool tip that shows it as typed: escaped, in a paragraph that keeps its
// spaces and line breaks (and still wraps a long one at its spaces). Empty for an
// empty text, which shows no tool tip.
ORVANE_APPCOMMON_API QString plainToolTip(const QString& text);

// A modal message box at `parent` with an OK button, showing `text` as plain text;
// returns once it is closed.
ORVANE_APPCOMMON_API void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text);

} // namespace orvane::app
