#pragma once

// What a user reads in a label or a tool tip, as characters: for tests that a window
// shows a name as it was typed. Qt shows a text of its automatic format as rich text
// when the text looks like HTML, so a label's text() is not always what it shows.
// Main thread only.

#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

namespace orvane::test {

// The characters that `text` shows as in a label or a tool tip of Qt's automatic format.
QString shownCharacters(const QString& text);

// The characters `label` shows.
QString shownText(const QLabel& label);

// Asks `widget` for its tool tip at `at` (in its own coordinates) as the pointer
// resting there does, and returns the characters of the tool tip shown, or an empty
// text when none was; the tool tip is hidden again.
QString shownToolTip(QWidget& widget, QPoint at);

} // namespace orvane::test
