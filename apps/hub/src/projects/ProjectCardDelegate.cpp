/*
 * Paints one project as a card: shadow and body, thumbnail, badge, name, time, folder and border.
 * paint takes the texts and the state from the model's roles and composes the card from pixmaps
 * that cardFrame, cardPicture and cardIcon make on first need and later find again in the cache by
 * a string key. The frame is drawn in two passes, the body before the contents and the outline
 * after them. cardFrame and paint each compute the card's rectangle, so the margin of 9 and the
 * hover lift of 2 have to agree in both.
 */
#include <orvane/hub/ProjectCardDelegate.h>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>

#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/ProjectListModel.h>

namespace orvane::app {
namespace {

QPen cardPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void paintBadge(QPainter& painter, const QRectF& thumbnail, const QFont& base, const QString& text, const QColor& fill,
                const QColor& textColour)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() - 1.0);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal height = metrics.height() + 6;
    const QRectF badge(thumbnail.left() + 10, thumbnail.top() + 10, metrics.horizontalAdvance(text) + 16, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(badge, Qt::AlignCenter, text);
}

// The card drawn in an item of `itemSize`: with `outline` false the soft shadow and
// the body under everything, else the border over everything. Made once per size
// and state and kept in Qt's pixmap cache, like the pictures below: rasterising
// these rounded shapes anew for each card was most of its cost.
QPixmap cardFrame(const QSize& itemSize, qreal ratio, bool hovered, bool selected, bool outline)
{
    const QString key = QStringLiteral("orvane-card-frame-%1x%2-%3-%4%5%6")
                            .arg(itemSize.width())
                            .arg(itemSize.height())
                            .arg(ratio)
                            .arg(hovered ? 1 : 0)
                            .arg(selected ? 1 : 0)
                            .arg(outline ? 1 : 0);
    QPixmap frame;
    if (QPixmapCache::find(key, &frame)) {
        return frame;
    }
    // Rounded up so that the pixmap covers the item at a fractional ratio: 101 at 1.5 needs 151.5,
    // so 152 device pixels.
    frame = QPixmap(QSize(qCeil(itemSize.width() * ratio), qCeil(itemSize.height() * ratio)));
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margin of 9 holds the shadow: its widest layer, k = 6, reaches 6 to the sides and 3 + 6
    // = 9 below. Hovering moves the card up 2 within the same item.
    const QRectF card = QRectF(QPointF(0, 0), QSizeF(itemSize)).adjusted(9, 9, -9, -9).translated(0, hovered ? -2 : 0);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    if (outline) {
        painter.setBrush(Qt::NoBrush);
        if (selected) {
            painter.setPen(cardPen(theme::colour::kAccent, 2));
        } else if (hovered) {
            painter.setPen(cardPen(theme::colour::withAlpha(theme::colour::kAccent, 120), 1.2));
        } else {
            painter.setPen(cardPen(theme::colour::kCardBorder, 1));
        }
        painter.drawPath(shape);
    } else {
        // Six widening translucent layers below the card make a soft shadow.
        painter.setPen(Qt::NoPen);
        // The layers lie over one another, so the shadow is darkest by the card, where they
        // overlap, and faintest at the rim. Shifting them down by 3 puts more of it below the card
        // than above.
        for (int k = 1; k <= 6; ++k) {
            const QRectF layer = card.adjusted(-k, 3 - k, k, 3 + k);
            painter.setBrush(theme::colour::withAlpha(Qt::black, hovered ? 14 : 9));
            painter.drawRoundedRect(layer, 12 + k, 12 + k);
        }
        QLinearGradient body(card.topLeft(), card.bottomLeft());
        const bool lifted = hovered || selected;
        body.setColorAt(0, lifted ? theme::colour::kCardLiftedTop : theme::colour::kCardTop);
        body.setColorAt(1, lifted ? theme::colour::kCardLiftedBottom : theme::colour::kCardBottom);
        painter.fillPath(shape, body);
    }
    // The painter has to let go of the pixmap before the cache shares it.
    painter.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

// A theme icon drawn once per size: every theme::icon reads and parses its SVG anew.
QPixmap cardIcon(const QString& name, int side, qreal ratio)
{
    const QString key = QStringLiteral("orvane-card-icon-%1-%2-%3").arg(name).arg(side).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = theme::icon(name).pixmap(QSize(side, side), ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// The card's top: the thumbnail scaled to the card, its top corners rounded, faded
// towards the text and, for a missing project, darkened under a warning sign. Made
// once per thumbnail, size and state and kept in Qt's pixmap cache, so a paint only
// copies it instead of scaling and clipping the thumbnail again.
QPixmap cardPicture(const QPixmap& thumbnail, const QSizeF& size, qreal ratio, bool exists)
{
    const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    // cacheKey changes with the thumbnail's contents, so a new thumbnail gets a new picture, and
    // the old one is left for the cache to evict.
    const QString key = QStringLiteral("orvane-card-%1-%2x%3-%4")
                            .arg(thumbnail.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(exists ? 1 : 0);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) {
        return picture;
    }
    picture = QPixmap(pixels);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), size);
    // Rounded like the card at the top; the straight bottom sits on the text area.
    QPainterPath top;
    // Extended 24 down, the lower rounded corners, of radius 12, fall outside the area, and
    // intersecting with it leaves a straight bottom edge.
    top.addRoundedRect(area.adjusted(0, 0, 0, 24), 12, 12);
    QPainterPath bounds;
    bounds.addRect(area);
    painter.setClipPath(top.intersected(bounds));
    // The empty source rectangle means the whole pixmap, stretched to the area; a null thumbnail
    // draws nothing.
    painter.drawPixmap(area, thumbnail, QRectF());
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0, theme::colour::withAlpha(theme::colour::kShade, 0));
    fade.setColorAt(0.55, theme::colour::withAlpha(theme::colour::kShade, 0));
    fade.setColorAt(1, theme::colour::withAlpha(theme::colour::kShade, 150));
    painter.fillRect(area, fade);
    if (!exists) {
        painter.fillRect(area, theme::colour::withAlpha(theme::colour::kShade, 225));
        const QPoint centre = area.center().toPoint();
        painter.drawPixmap(QPoint(centre.x() - 16, centre.y() - 16), cardIcon(QStringLiteral("warning"), 32, ratio));
    }
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace

ProjectCardDelegate::ProjectCardDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // A screenful of cards at device pixel ratio 2 (frames in four states, a dozen
    // pictures) needs about 16 MB; Qt's default 10 MB would keep evicting them.
    constexpr int kCardCacheKiB = 32 * 1024;
    // The limit holds for the whole application, so it is raised here but never lowered.
    if (QPixmapCache::cacheLimit() < kCardCacheKiB) {
        QPixmapCache::setCacheLimit(kCardCacheKiB);
    }
}

QSize ProjectCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // One fixed size for every project lets cards in the same state share one cached frame.
    return kCardSize;
}

void ProjectCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view hands the same painter to item after item, so the pen, font and hints changed here
    // must not leak into the next.
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool exists = index.data(ProjectListModel::ExistsRole).toBool();
    const QFont& font = option.font;

    QRectF card = QRectF(option.rect).adjusted(9, 9, -9, -9);
    if (hovered) {
        card.translate(0, -2);
    }

    // The pixmaps are made at the device's own pixel ratio, so they stay sharp on high-density
    // screens.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(option.rect.topLeft(), cardFrame(option.rect.size(), ratio, hovered, selected, false));

    // 16:9 of the card's width: 256 wide gives 144 high.
    const QRectF thumbnail(card.left(), card.top(), card.width(), card.width() * 9 / 16);
    painter->drawPixmap(thumbnail.topLeft(), cardPicture(index.data(ProjectListModel::ThumbnailRole).value<QPixmap>(),
                                                         thumbnail.size(), ratio, exists));

    painter->setPen(cardPen(theme::colour::withAlpha(Qt::white, 14), 1));
    painter->drawLine(thumbnail.bottomLeft(), thumbnail.bottomRight());

    // One badge at most: a missing project is marked as such whatever its version, and an existing
    // one only when its version is known and differs from this build's.
    if (!exists) {
        paintBadge(*painter, thumbnail, font, tr("Missing"), theme::colour::withAlpha(theme::colour::kError, 225),
                   Qt::white);
    } else {
        const QString version = index.data(ProjectListModel::EngineVersionRole).toString();
        if (!version.isEmpty() && version != QStringLiteral(ORVANE_ENGINE_VERSION)) {
            paintBadge(*painter, thumbnail, font, tr("Engine %1").arg(version),
                       theme::colour::withAlpha(theme::colour::kWarning, 225), theme::colour::kOnWarning);
        }
    }

    const QRectF text(card.left() + 14, thumbnail.bottom() + 10, card.width() - 28,
                      card.bottom() - thumbnail.bottom() - 14);
    QFont nameFont = font;
    nameFont.setWeight(QFont::DemiBold);
    nameFont.setPointSizeF(font.pointSizeF() + 1.5);
    const QFontMetricsF nameMetrics(nameFont);
    painter->setFont(nameFont);
    painter->setPen(exists ? theme::colour::kTextBright : theme::colour::kTextMuted);
    painter->drawText(
        QRectF(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(ProjectListModel::NameRole).toString(), Qt::ElideRight, text.width()));

    QFont smallFont = font;
    smallFont.setPointSizeF(font.pointSizeF() - 0.5);
    const QFontMetricsF smallMetrics(smallFont);
    // Each row starts from the measured height of the one above: with text.top() at 100, a name 18
    // high and small lines of 15, the time sits at 122 and the folder at 140.
    const qreal timeTop = text.top() + nameMetrics.height() + 4;
    painter->drawPixmap(
        QPoint(static_cast<int>(text.left()), static_cast<int>(timeTop + (smallMetrics.height() - 13) / 2)),
        cardIcon(QStringLiteral("clock"), 13, ratio));
    painter->setFont(smallFont);
    painter->setPen(theme::colour::kTextMuted);
    const QString when = exists ? relativeTimeString(index.data(ProjectListModel::LastOpenedRole).toLongLong())
                                : tr("Project not found");
    painter->drawText(QRectF(text.left() + 18, timeTop, text.width() - 18, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, when);
    painter->setPen(theme::colour::kCardPath);
    // Elided in the middle, a long path keeps both its start and its end readable.
    painter->drawText(
        QRectF(text.left(), timeTop + smallMetrics.height() + 3, text.width(), smallMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(index.data(ProjectListModel::FolderRole).toString(), Qt::ElideMiddle, text.width()));

    // Drawn last, so that the border runs over the thumbnail's edges instead of under them.
    painter->drawPixmap(option.rect.topLeft(), cardFrame(option.rect.size(), ratio, hovered, selected, true));
    painter->restore();
}

} // namespace orvane::app
