#pragma once

// The pieces the session dialogs and the session panel build alike: the grey hint
// label (rich text, word wrap, links opened in the system browser), the red error
// label, the name and password fields and the OK/Cancel row. Texts from participants
// must be HTML-escaped before they are put into a hint label.

#include <QString>
#include <QStringView>

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;

namespace orvane::collab {

QLabel* hintLabel(const QString& text);

// Hidden until a dialog shows why it stays open.
QLabel* errorLabel();

// At most kMaxNameLength characters; left empty, it shows the name given instead.
QLineEdit* nameField(const QString& text, QStringView whenEmpty);

// Masked.
QLineEdit* passwordField(const QString& placeholder);

// OK (reading okText), the dialog's default, runs its accept(), which may refuse; Cancel
// its reject().
void addOkCancel(QDialog& dialog, QBoxLayout& layout, const QString& okText);

// Keeps `dialog` at least as high as its wrapped texts need at its width, whatever the
// screen or the user's resizing would give it; call once its layout is set.
void keepTextsWhole(QDialog& dialog);

} // namespace orvane::collab
