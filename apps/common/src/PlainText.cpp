/*
 * Shows text literally in tool tips and message boxes, so that markup inside it is not rendered.
 */
#include <orvane/appcommon/PlainText.h>

namespace orvane::app {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        // Wrapping an empty text would give a non-empty tool tip.
        return {};
    }
    return QStringLiteral("<p style=\"white-space: pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace orvane::app
