#include <orvane/appcommon/ProjectPictures.h>

#include <algorithm>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHashFunctions>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

namespace orvane::app {
namespace {

QString initialsOf(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"));
    QString initials;
    for (const QString& part : name.split(separators, Qt::SkipEmptyParts)) {
        initials += part.front().toUpper();
        if (initials.size() == 2) {
            break;
        }
    }
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

} // namespace

QPixmap placeholderThumbnail(const QString& name, const QSize& size)
{
    if (size.isEmpty()) {
        return {};
    }
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const int hue = static_cast<int>(qHash(name, 0) % 360);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, QColor::fromHsv(hue, 120, 90));
    gradient.setColorAt(1.0, QColor::fromHsv((hue + 40) % 360, 140, 40));
    painter.fillRect(pixmap.rect(), gradient);

    painter.setPen(QPen(QColor(255, 255, 255, 30), 1));
    const int lineY = (2 * size.height()) / 3;
    painter.drawLine(0, lineY, size.width(), lineY);

    QFont font = painter.font();
    font.setPixelSize(std::max(1, size.height() / 3));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, initialsOf(name));
    return pixmap;
}

QPixmap projectThumbnail(const QString& folder, const QString& name, const QSize& size)
{
    const QImage saved(folder + QStringLiteral("/Saved/Thumbnail.png"));
    if (saved.isNull() || size.isEmpty()) {
        return placeholderThumbnail(name, size);
    }
    const QImage covering = saved.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return QPixmap::fromImage(covering.copy(QRect(QPoint(0, 0), size)));
}

QString relativeTimeString(std::int64_t unixSeconds, std::int64_t nowSeconds)
{
    if (unixSeconds <= 0) {
        return QStringLiteral("Never opened");
    }
    const std::int64_t d = nowSeconds - unixSeconds;
    if (d < 60) {
        return QStringLiteral("Just now");
    }
    if (d < 3600) {
        return QStringLiteral("%1 min ago").arg(d / 60);
    }
    if (d < 86400) {
        return QStringLiteral("%1 h ago").arg(d / 3600);
    }
    if (d < 172800) {
        return QStringLiteral("Yesterday");
    }
    if (d < 2592000) {
        return QStringLiteral("%1 days ago").arg(d / 86400);
    }
    return QDateTime::fromSecsSinceEpoch(unixSeconds).toString(QStringLiteral("d MMM yyyy"));
}

QString relativeTimeString(std::int64_t unixSeconds)
{
    return relativeTimeString(unixSeconds, QDateTime::currentSecsSinceEpoch());
}

} // namespace orvane::app
