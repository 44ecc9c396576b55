/*
 * Supplies the picture and the age text that stand for a project. A saved picture is read from the
 * project folder, either directly or on the global thread pool with the result handed back through
 * a watcher. A null image means there is none to show, and placeholderThumbnail() can paint one
 * from the project's name alone. Saving goes through the picture file helpers with the project's
 * root.
 */
#include <orvane/appcommon/ProjectPictures.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFutureWatcher>
#include <QHashFunctions>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PictureFiles.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/project/Project.h>

namespace orvane::app {
namespace {

// Takes the first letter of the first two words: "my cool-game" gives "MC", and "forest" gives
// "F". A name that is empty or all separators gives "?".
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

    // The fixed seed gives a name the same hue on every run; Qt's default seed differs between
    // processes. A hash of 725 gives hue 5.
    const int hue = static_cast<int>(qHash(name, 0) % 360);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, theme::colour::placeholderFrom(hue));
    gradient.setColorAt(1.0, theme::colour::placeholderTo(hue));
    painter.fillRect(pixmap.rect(), gradient);

    painter.setPen(QPen(theme::colour::withAlpha(Qt::white, 30), 1));
    const int lineY = (2 * size.height()) / 3;
    painter.drawLine(0, lineY, size.width(), lineY);

    QFont font = painter.font();
    // Qt rejects a pixel size of 0, which a height below 3 would give.
    font.setPixelSize(std::max(1, size.height() / 3));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(theme::colour::withAlpha(Qt::white, 220));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, initialsOf(name));
    return pixmap;
}

QImage loadProjectPicture(const QString& folder, const QSize& size)
{
    if (size.isEmpty()) {
        return {};
    }
    const std::filesystem::path root = toPath(folder);
    // Expanding keeps the proportions and covers the whole size, so one side may overshoot.
    Result<QImage> saved = readProjectPicture(root, root / "Saved" / "Thumbnail.png", kMaxProjectPictureBytes, size,
                                              Qt::KeepAspectRatioByExpanding);
    if (!saved) {
        return {};
    }
    // Cuts the overshoot at the right or bottom: of a 200x100 picture for a 100x100 size, the left
    // half stays.
    return saved->copy(QRect(QPoint(0, 0), size));
}

void loadProjectPictureLater(const QString& folder, const QSize& size, QObject* receiver,
                             std::function<void(const QImage&)> done)
{
    // A watcher the receiver owns rather than QFuture::then(receiver, ...): Qt 6.4 checks
    // that context on the loading thread, so a receiver destroyed meanwhile on its own
    // thread is still posted to. The watcher's link to the future is cut under the
    // future's lock when the receiver takes it along.
    auto* watcher = new QFutureWatcher<QImage>(receiver);
    // Connected before the future is set, so a load that finishes at once is not missed. As a
    // child of the receiver, the watcher dies with it, and `done` is then not called.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        const QImage picture = watcher->result();
        watcher->deleteLater();
        done(picture);
    });
    // A QPromise can only be moved, but a task held in a std::function must be copyable, so a
    // shared pointer carries it.
    auto promise = std::make_shared<QPromise<QImage>>();
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, folder, size] {
        // The result goes in before finish(), because the watcher reads it as soon as it hears of
        // the end. A failed load still delivers a null image, so `done` hears of it.
        promise->addResult(loadProjectPicture(folder, size));
        promise->finish();
    });
}

Result<void> saveProjectPicture(const Project& project, const QImage& picture)
{
    // A project that ships "Saved" as a link elsewhere, or has it swapped for one while
    // the editor saves, must not make the editor write there.
    return writeProjectPicture(project.rootDir(), project.thumbnailPath(), picture, "PNG");
}

// Steps through growing limits, and the divisions round down: 7199 seconds read "1 h ago". A time
// ahead of `nowSeconds` gives a negative difference and reads "Just now".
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
    // Means 24 to 48 hours ago, whatever the calendar day. From there days are counted up to 30,
    // and older times show their date.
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
