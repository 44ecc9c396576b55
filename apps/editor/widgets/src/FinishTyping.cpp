#include <orvane/widgets/FinishTyping.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace orvane::editor {

void finishTypingIn(QWidget& area)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !area.isAncestorOf(focus) ||
        (qobject_cast<QLineEdit*>(focus) == nullptr && qobject_cast<QAbstractSpinBox*>(focus) == nullptr)) {
        return;
    }
    // Losing the focus is what confirms these fields, wherever they are: the same
    // handlers run as when the user clicks elsewhere.
    const QPointer<QWidget> field(focus);
    field->clearFocus();
    if (field && field->isVisible()) {
        field->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace orvane::editor
