/*
 * Lays out one or two eliding labels side by side by hand, without a QLayout. The size hints add
 * up the labels' widths so that the surrounding layout can plan, and placeParts divides the width
 * actually granted. It runs on a resize and again when a label announces a new size, so both paths
 * end in the same arithmetic.
 */
#include "editors/RowSubtitle.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>

#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/Theme.h>

namespace orvane::app {
namespace {

ElidedLabel* subtitlePart(const QString& text, Qt::TextElideMode mode, QWidget* parent)
{
    auto* label = new ElidedLabel(text, mode, parent);
    // Both parts wear the row subtitle's look.
    label->setObjectName(QStringLiteral("editorsRowSubtitle"));
    label->setProperty(theme::kMuted, true);
    return label;
}

} // namespace

RowSubtitle::RowSubtitle(const QString& text, Qt::TextElideMode mode, const QString& detail)
    : text_(subtitlePart(text, mode, this)),
      detail_(detail.isEmpty() ? nullptr : subtitlePart(detail, Qt::ElideRight, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize RowSubtitle::sizeHint() const
{
    QSize size = text_->sizeHint();
    if (detail_ != nullptr) {
        size = QSize(size.width() + detail_->sizeHint().width(), std::max(size.height(), detail_->sizeHint().height()));
    }
    return size;
}

QSize RowSubtitle::minimumSizeHint() const
{
    QSize size = text_->minimumSizeHint();
    if (detail_ != nullptr) {
        size = QSize(size.width() + detail_->minimumSizeHint().width(),
                     std::max(size.height(), detail_->minimumSizeHint().height()));
    }
    return size;
}

bool RowSubtitle::event(QEvent* event)
{
    // With no layout installed, a child's updateGeometry arrives here as a posted LayoutRequest.
    // The parts are placed at once because an unchanged outer size brings no resizeEvent.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeParts();
        return true;
    }
    return QWidget::event(event);
}

void RowSubtitle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void RowSubtitle::placeParts()
{
    // Say the text wants 260 and at least 40, the detail 100 and at least 30. At width 300 they
    // get 200 and 100, at 120 they get 40 and 80, at 60 they get 30 and 30.
    int detailWidth = 0;
    if (detail_ != nullptr) {
        // The detail keeps its width while the text can still shrink towards its least.
        detailWidth = std::clamp(width() - text_->minimumSizeHint().width(), detail_->minimumSizeHint().width(),
                                 detail_->sizeHint().width());
    }
    int textWidth = std::clamp(width() - detailWidth, 0, text_->sizeHint().width());
    text_->setGeometry(0, 0, textWidth, height());
    if (text_->isElided()) {
        // An ellipsis seldom fills the room to its last pixel: the detail follows it
        // at once rather than after a gap.
        const QFontMetrics metrics = text_->fontMetrics();
        // What the label adds around its text: a hint of 260 for a text 250 wide gives 10, so 170
        // of shown text ends the label at 180 instead of 200.
        const int chrome = text_->sizeHint().width() - metrics.horizontalAdvance(text_->text());
        textWidth = std::min(textWidth, chrome + metrics.horizontalAdvance(text_->shownText()));
        text_->resize(textWidth, height());
    }
    if (detail_ != nullptr) {
        detail_->setGeometry(textWidth, 0, detailWidth, height());
    }
}

} // namespace orvane::app
