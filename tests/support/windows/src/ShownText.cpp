#include <orvane/test/ShownText.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace orvane::test {
namespace {

// Qt's tool tip: a label of its own, a top-level widget of this name.
QLabel* shownToolTipLabel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"qtooltip_label" && widget->isVisible()) {
            return qobject_cast<QLabel*>(widget);
        }
    }
    return nullptr;
}

bool showsAsPlainText(Qt::TextFormat format, const QString& text)
{
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text));
}

} // namespace

QString shownCharacters(const QString& text)
{
    return showsAsPlainText(Qt::AutoText, text) ? text : QTextDocumentFragment::fromHtml(text).toPlainText();
}

QString shownText(const QLabel& label)
{
    if (showsAsPlainText(label.textFormat(), label.text())) {
        return label.text();
    }
    // The document the label lays out and draws.
    const auto* document = label.findChild<const QTextDocument*>();
    return document != nullptr ? document->toPlainText() : QString();
}

QString shownToolTip(QWidget& widget, QPoint at)
{
    // A tool tip fading out from before would pass for one shown now.
    if (QLabel* earlier = shownToolTipLabel()) {
        earlier->hide();
    }
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    const QLabel* tip = shownToolTipLabel();
    const QString shown = tip != nullptr ? shownText(*tip) : QString();
    QToolTip::hideText();
    return shown;
}

} // namespace orvane::test
