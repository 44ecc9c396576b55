#pragma once

// The questions whose wrong answer loses something, asked the one safe way: a message
// box at `parent` whose Return and Escape keep things as they are. A question whose Yes
// deletes, discards or ends something for others answers No to Return, Escape and the
// box's close button; Yes takes a click or its key (Y). A question about unsaved work
// offers Save, Discard and Cancel: Return saves, Escape and the close button cancel,
// and Discard must be chosen. Texts are shown as plain text, so outside
// text (file, scene and participant names) cannot inject markup. Each returns once the
// user answered. GUI thread only.

#include <QMessageBox>
#include <QString>

#include <orvane/appcommon/Export.h>

class QWidget;

namespace orvane::app {

// True only when the user chose Yes.
ORVANE_APPCOMMON_API bool confirmDestructive(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::Icon icon = QMessageBox::Question);

enum class UnsavedAnswer { Save, Discard, Cancel };

ORVANE_APPCOMMON_API UnsavedAnswer askSaveDiscardCancel(QWidget* parent, const QString& title, const QString& text);

} // namespace orvane::app
