#include <orvane/hub/ProjectCardDelegate.h>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/ProjectListModel.h>

namespace orvane::app {
namespace {

const QColor kCardAccent(0x4f, 0x8c, 0xff);
const QColor kCardMuted(0x8a, 0x90, 0x9c);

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

} // namespace

ProjectCardDelegate::ProjectCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize ProjectCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return kCardSize;
}

void ProjectCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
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

    // Six widening translucent layers below the card make a soft shadow.
    painter->setPen(Qt::NoPen);
    for (int k = 1; k <= 6; ++k) {
        const QRectF layer = card.adjusted(-k, 3 - k, k, 3 + k);
        painter->setBrush(QColor(0, 0, 0, hovered ? 14 : 9));
        painter->drawRoundedRect(layer, 12 + k, 12 + k);
    }

    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    QLinearGradient body(card.topLeft(), card.bottomLeft());
    const bool lifted = hovered || selected;
    body.setColorAt(0, lifted ? QColor(35, 39, 48) : QColor(27, 30, 37));
    body.setColorAt(1, lifted ? QColor(29, 33, 41) : QColor(23, 26, 32));
    painter->fillPath(shape, body);

    const QRectF thumbnail(card.left(), card.top(), card.width(), card.width() * 9 / 16);
    painter->save();
    QPainterPath thumbnailPath;
    thumbnailPath.addRect(thumbnail);
    painter->setClipPath(shape.intersected(thumbnailPath));
    painter->drawPixmap(thumbnail, index.data(ProjectListModel::ThumbnailRole).value<QPixmap>(), QRectF());
    QLinearGradient fade(thumbnail.topLeft(), thumbnail.bottomLeft());
    fade.setColorAt(0, QColor(10, 12, 16, 0));
    fade.setColorAt(0.55, QColor(10, 12, 16, 0));
    fade.setColorAt(1, QColor(10, 12, 16, 150));
    painter->fillRect(thumbnail, fade);
    if (!exists) {
        painter->fillRect(thumbnail, QColor(12, 13, 17, 225));
        const QPoint centre = thumbnail.center().toPoint();
        theme::icon(QStringLiteral("warning")).paint(painter, QRect(centre.x() - 16, centre.y() - 16, 32, 32));
    }
    painter->restore();

    painter->setPen(cardPen(QColor(255, 255, 255, 14), 1));
    painter->drawLine(thumbnail.bottomLeft(), thumbnail.bottomRight());

    if (!exists) {
        paintBadge(*painter, thumbnail, font, tr("Missing"), QColor(236, 106, 94, 225), Qt::white);
    } else {
        const QString version = index.data(ProjectListModel::EngineVersionRole).toString();
        if (!version.isEmpty() && version != QStringLiteral(ORVANE_ENGINE_VERSION)) {
            paintBadge(*painter, thumbnail, font, tr("Engine %1").arg(version), QColor(232, 184, 74, 225),
                       QColor(30, 24, 10));
        }
    }

    const QRectF text(card.left() + 14, thumbnail.bottom() + 10, card.width() - 28,
                      card.bottom() - thumbnail.bottom() - 14);
    QFont nameFont = font;
    nameFont.setWeight(QFont::DemiBold);
    nameFont.setPointSizeF(font.pointSizeF() + 1.5);
    const QFontMetricsF nameMetrics(nameFont);
    painter->setFont(nameFont);
    painter->setPen(exists ? QColor(240, 242, 245) : kCardMuted);
    painter->drawText(QRectF(text.left(), text.top(), text.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(ProjectListModel::NameRole).toString(), Qt::ElideRight,
                                             text.width()));

    QFont smallFont = font;
    smallFont.setPointSizeF(font.pointSizeF() - 0.5);
    const QFontMetricsF smallMetrics(smallFont);
    const qreal timeTop = text.top() + nameMetrics.height() + 4;
    theme::icon(QStringLiteral("clock"))
        .paint(painter, QRect(static_cast<int>(text.left()),
                              static_cast<int>(timeTop + (smallMetrics.height() - 13) / 2), 13, 13));
    painter->setFont(smallFont);
    painter->setPen(kCardMuted);
    const QString when = exists ? relativeTimeString(index.data(ProjectListModel::LastOpenedRole).toLongLong())
                                : tr("Project not found");
    painter->drawText(QRectF(text.left() + 18, timeTop, text.width() - 18, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, when);
    painter->setPen(QColor(98, 105, 117));
    painter->drawText(QRectF(text.left(), timeTop + smallMetrics.height() + 3, text.width(), smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(ProjectListModel::FolderRole).toString(), Qt::ElideMiddle,
                                              text.width()));

    painter->setBrush(Qt::NoBrush);
    if (selected) {
        painter->setPen(cardPen(kCardAccent, 2));
    } else if (hovered) {
        painter->setPen(cardPen(QColor(kCardAccent.red(), kCardAccent.green(), kCardAccent.blue(), 120), 1.2));
    } else {
        painter->setPen(cardPen(QColor(42, 46, 55), 1));
    }
    painter->drawPath(shape);
    painter->restore();
}

} // namespace orvane::app
