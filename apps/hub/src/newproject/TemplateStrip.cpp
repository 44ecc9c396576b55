#include "newproject/TemplateStrip.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QResizeEvent>

namespace orvane::app {
namespace {

// The smallest picture a card shows, still telling one template's scene from another.
constexpr QSize kSmallestPicture{160, 90};
// Around a card's picture: its padding, and below it room for the title.
constexpr QSize kCardChrome{24, 44};
// Below the row of cards.
constexpr int kRowFooting = 20;

QSize pictureOfWidth(int width)
{
    // The pictures' 16:9.
    return {width, width * TemplateStrip::kFullPicture.height() / TemplateStrip::kFullPicture.width()};
}

} // namespace

TemplateStrip::TemplateStrip(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(false);
    setSpacing(4);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The cards share the width among however many there are.
    const auto refit = [this] {
        updateGeometry();
        fitCards();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, refit);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, refit);
    fitCards();
}

QSize TemplateStrip::sizeHint() const
{
    return sizeWith(kFullPicture);
}

QSize TemplateStrip::minimumSizeHint() const
{
    return sizeWith(kSmallestPicture);
}

QSize TemplateStrip::sizeWith(QSize picture) const
{
    const QSize card = picture + kCardChrome;
    const int frame = 2 * frameWidth();
    return {std::max(1, count()) * card.width() + frame, card.height() + kRowFooting + frame};
}

void TemplateStrip::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    fitCards();
}

void TemplateStrip::fitCards()
{
    const int cardWidth = (width() - 2 * frameWidth()) / std::max(1, count());
    const int pictureWidth =
        std::clamp(cardWidth - kCardChrome.width(), kSmallestPicture.width(), kFullPicture.width());
    const QSize picture = pictureOfWidth(pictureWidth);
    if (picture != iconSize()) {
        setIconSize(picture);
        setGridSize(picture + kCardChrome);
        setFixedHeight(sizeWith(picture).height());
    }
}

} // namespace orvane::app
