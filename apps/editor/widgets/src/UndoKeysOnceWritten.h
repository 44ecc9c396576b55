#pragma once

// A focused line edit or spin box takes the Undo and Redo keys (Ctrl+Z, Ctrl+Y) before
// any shortcut of its window, for the undo of its own text. A field that holds nothing
// typed since its value was last shown or written has nothing of its own to undo: there
// the keys go on to the window's shortcuts, so Ctrl+Z right after Return undoes the
// edit just written, not its text. A field with typing of its own keeps the keys.
// Main thread only.

#include <functional>

class QWidget;

namespace orvane::editor {

// `field` is a QLineEdit or a QAbstractSpinBox; `holdsTypedText` lives as long as it.
void passUndoKeysOnceWritten(QWidget& field, std::function<bool()> holdsTypedText);

} // namespace orvane::editor
