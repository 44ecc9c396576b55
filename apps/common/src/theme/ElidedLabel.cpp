/*
 * Draws a label whose text is cut with an ellipsis to fit its width, and offers the whole text as
 * a tooltip while it is cut. text() keeps the full string; shownText() and paintEvent() both elide
 * it to the width of textArea(), so they agree.
 */
#include <orvane/appcommon/ElidedLabel.h>

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <orvane/appcommon/PlainText.h>

namespace orvane::app {
namespace {

// What a narrowed label still shows: a couple of characters and the ellipsis.
const QString kShortest = QStringLiteral("MM\u2026");

} // namespace

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(text, parent),
      mode_(mode)
{
    // Otherwise QLabel could take the text for rich text and measure it as markup, while
    // paintEvent() draws it literally.
    setTextFormat(Qt::PlainText);
}

QRect ElidedLabel::textArea() const
{
    const int inset = margin();
    return contentsRect().adjusted(inset, inset, -inset, -inset);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), mode_, textArea().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // The frame, the style's padding and the margin: what the label adds to its text.
    const int chrome = width() - textArea().width();
    // QLabel's own hint would stop layouts from narrowing the label. With 8 pixels of chrome and
    // 30 for kShortest, a hint of 200 becomes 38, while a hint of 20 stays.
    size.setWidth(std::min(size.width(), chrome + fontMetrics().horizontalAdvance(kShortest)));
    return size;
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided()) {
            QToolTip::showText(help->globalPos(), plainToolTip(text()), this);
        } else {
            QToolTip::hideText();
            // Ignored, the event goes on to the parent widget, which may have a tooltip.
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = textArea();
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), fontMetrics().elidedText(text(), mode_, area.width()), foregroundRole());
}

} // namespace orvane::app
