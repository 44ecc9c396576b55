#pragma once

// The grey explanatory label of the session dialogs and the session panel: rich
// text, word wrap, links opened in the system browser. Texts from participants must
// be HTML-escaped before they are put into it.

#include <QString>

class QLabel;

namespace orvane::collab {

QLabel* hintLabel(const QString& text);

// The red label that shows why a dialog stays open; hidden until used.
QLabel* errorLabel();

} // namespace orvane::collab
