#include <orvane/panels/ThumbnailCache.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PictureFiles.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/ConfinedFolder.h>

namespace orvane::editor {
namespace {

constexpr int kPreviewSide = 128;
constexpr int kTickMs = 30;
constexpr char kThumbnailFolder[] = "Saved/Thumbnails";
// A stored 128-pixel preview is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxCachedBytes = std::uint64_t(1) << 20;

bool isImageSuffix(const QString& suffix)
{
    static const QSet<QString> images{"png", "jpg", "jpeg", "bmp", "tga", "gif", "webp"};
    return images.contains(suffix);
}

bool isPreviewable(const QString& suffix)
{
    return isImageSuffix(suffix) || suffix == u"glb" || suffix == u"gltf" || suffix == u"oprefab" || suffix == u"omat";
}

long long stampOf(const QFileInfo& file)
{
    return file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
}

// Read through the checked reader (a FIFO or device in the project is no picture, and
// never blocks a pool thread) and decoded already scaled into the preview square, so a
// large texture never occupies its full size in memory.
QImage readScaledImage(const QString& root, const QString& path)
{
    Result<QImage> image = app::readProjectPicture(app::toPath(root), app::toPath(path), app::kMaxPictureFileBytes,
                                                   QSize(kPreviewSide, kPreviewSide), Qt::KeepAspectRatio);
    return image ? std::move(*image) : QImage();
}

// The cache file's name in the thumbnail folder: the SHA-1 of the file's project-
// relative path and its modification time.
QString cacheName(const QString& root, const QString& path, long long stamp)
{
    const QByteArray key = QDir(root).relativeFilePath(path).toUtf8() + '|' + QByteArray::number(stamp);
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".png");
}

// Through the thumbnail folder opened from the project root without following links,
// by the shared replace routine: a project that ships "Saved" as a link elsewhere
// cannot redirect the write, and a FIFO or read-only file at the name is left alone.
// A failure only costs a preview drawn again next time, so it is not reported.
void storeCacheFile(const QString& root, const QString& name, const QByteArray& png)
{
    if (png.isEmpty()) {
        return;
    }
    const Result<fs::ConfinedFolder> folder = fs::ConfinedFolder::open(app::toPath(root), kThumbnailFolder, true);
    if (folder) {
        static_cast<void>(folder->replaceFile(
            name.toStdString(), std::as_bytes(std::span(png.constData(), static_cast<std::size_t>(png.size())))));
    }
}

// Light compression: a thumbnail is small and read rarely, and encoding runs on the
// main thread for renders. Empty for a null image.
QByteArray encodePng(const QImage& image)
{
    return app::encodePicture(image, "PNG", 90);
}

QColor typeColor(const QString& suffix)
{
    if (suffix == u"cpp" || suffix == u"cc" || suffix == u"cxx") {
        return app::theme::colour::kFileSource;
    }
    if (suffix == u"h" || suffix == u"hpp" || suffix == u"inl") {
        return app::theme::colour::kFileHeader;
    }
    if (suffix == u"glb" || suffix == u"gltf") {
        return app::theme::colour::kFileModel;
    }
    if (isImageSuffix(suffix)) {
        return app::theme::colour::kFileImage;
    }
    if (suffix == u"hdr") {
        return app::theme::colour::kFileHdr;
    }
    if (suffix == u"wav" || suffix == u"mp3" || suffix == u"flac" || suffix == u"ogg") {
        return app::theme::colour::kFileAudio;
    }
    if (suffix == u"oscene") {
        return app::theme::colour::kFileScene;
    }
    if (suffix == u"oprefab") {
        return app::theme::colour::kFilePrefab;
    }
    if (suffix == u"omat") {
        return app::theme::colour::kFileMaterial;
    }
    if (suffix == u"otimeline") {
        return app::theme::colour::kFileTimeline;
    }
    if (suffix == u"json" || suffix == u"orvane") {
        return app::theme::colour::kFileData;
    }
    if (suffix == u"hlsl" || suffix == u"glsl") {
        return app::theme::colour::kFileShader;
    }
    return app::theme::colour::kFileOther;
}

// A page with a folded corner and a coloured badge naming the type, drawn on a
// 64-unit grid scaled to `size` pixels.
QPixmap drawBadge(const QString& suffix, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 64.0;
    const QRectF page(12 * s, 4 * s, 40 * s, 56 * s);
    const qreal fold = 12 * s;
    const qreal radius = 3 * s;

    QPainterPath outline;
    outline.moveTo(page.left() + radius, page.top());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.right(), page.bottom() - radius);
    outline.arcTo(page.right() - 2 * radius, page.bottom() - 2 * radius, 2 * radius, 2 * radius, 0, -90);
    outline.lineTo(page.left() + radius, page.bottom());
    outline.arcTo(page.left(), page.bottom() - 2 * radius, 2 * radius, 2 * radius, 270, -90);
    outline.lineTo(page.left(), page.top() + radius);
    outline.arcTo(page.left(), page.top(), 2 * radius, 2 * radius, 180, -90);
    outline.closeSubpath();
    painter.setPen(QPen(app::theme::colour::kPageOutline, 1.2 * s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(app::theme::colour::kPageFill);
    painter.drawPath(outline);

    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    painter.fillPath(corner, app::theme::colour::kPageFold);

    painter.setPen(QPen(app::theme::colour::kPageLines, 2 * s));
    const qreal lineTops[] = {12, 18, 24};
    for (int i = 0; i < 3; ++i) {
        const qreal y = page.top() + lineTops[i] * s;
        painter.drawLine(QPointF(page.left() + 6 * s, y), QPointF(page.right() - (i == 0 ? 16 : 6) * s, y));
    }

    const QRectF badge(page.left() - 4 * s, page.top() + 30 * s, page.width() + 8 * s, 16 * s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(typeColor(suffix));
    painter.drawRoundedRect(badge, radius, radius);

    const QString label = ThumbnailCache::typeLabel(suffix);
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(6, static_cast<int>((label.size() < 5 ? 10.5 : 8.5) * s)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, label);
    return pixmap;
}

} // namespace

ThumbnailCache::ThumbnailCache(QString projectRoot, QObject* parent)
    : QObject(parent),
      root_(QDir(projectRoot).absolutePath()),
      timer_(new QTimer(this))
{
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &ThumbnailCache::tick);
}

ThumbnailCache::~ThumbnailCache() = default;

void ThumbnailCache::setRenderer(Renderer renderer)
{
    renderer_ = std::move(renderer);
}

QIcon ThumbnailCache::icon(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    if (!isPreviewable(suffix)) {
        return typeIcon(suffix);
    }
    const QString path = file.absoluteFilePath();
    const long long stamp = stampOf(file);
    const auto stored = icons_.constFind(path);
    const auto storedStamp = stamps_.constFind(path);
    if (stored != icons_.cend() && storedStamp != stamps_.cend() && *storedStamp == stamp) {
        return *stored;
    }
    const QString cached = cacheFile(path, stamp);
    if (Result<QImage> stored = app::readProjectPicture(app::toPath(root_), app::toPath(cached), kMaxCachedBytes)) {
        QIcon icon(QPixmap::fromImage(*stored));
        icons_.insert(path, icon);
        stamps_.insert(path, stamp);
        return icon;
    }
    if (!queue_.contains(path) && !inFlight_.contains(path) && (isImageSuffix(suffix) || renderer_)) {
        enqueue(path);
    }
    return stored != icons_.cend() ? *stored : typeIcon(suffix);
}

void ThumbnailCache::invalidate(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    stamps_.remove(absolute);
    if (!queue_.contains(absolute) && icons_.contains(absolute)) {
        enqueue(absolute);
    }
}

bool ThumbnailCache::hasPreview(const QString& path) const
{
    return icons_.contains(QFileInfo(path).absoluteFilePath());
}

int ThumbnailCache::pending() const
{
    return static_cast<int>(queue_.size() + inFlight_.size());
}

void ThumbnailCache::processAll()
{
    while (processOne(true)) {
    }
    timer_->stop();
    while (!inFlight_.isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void ThumbnailCache::enqueue(const QString& path)
{
    queue_.append(path);
    if (!timer_->isActive()) {
        timer_->start();
    }
}

// Renders stay one per tick on the main thread; images leave the queue while the
// pool has threads for them, and each finished image makes room for the next, so a
// folder of pictures is not held to the tick.
void ThumbnailCache::tick()
{
    if (!queue_.isEmpty() && !isImageSuffix(QFileInfo(queue_.front()).suffix().toLower())) {
        processOne(false);
    }
    startImageJobs();
    if (queue_.isEmpty()) {
        timer_->stop();
    }
}

void ThumbnailCache::startImageJobs()
{
    const qsizetype threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    while (!queue_.isEmpty() && inFlight_.size() < threads &&
           isImageSuffix(QFileInfo(queue_.front()).suffix().toLower())) {
        processOne(false);
    }
}

bool ThumbnailCache::processOne(bool synchronous)
{
    if (queue_.isEmpty()) {
        timer_->stop();
        return false;
    }
    const QString path = queue_.takeFirst();
    const QFileInfo info(path);
    if (!info.exists()) {
        return true;
    }
    const long long stamp = stampOf(info);
    if (isImageSuffix(info.suffix().toLower()) && !synchronous) {
        inFlight_.insert(path);
        // The result goes to the application, which outlives every job; the guard is
        // only looked at there, on the main thread, where the cache can be destroyed.
        QPointer<ThumbnailCache> guard(this);
        QObject* receiver = QCoreApplication::instance();
        // Encoded and stored on the pool as well: the replace routine waits for the disk.
        QThreadPool::globalInstance()->start([guard = std::move(guard), receiver, root = root_, path, stamp]() mutable {
            QImage image = readScaledImage(root, path);
            storeCacheFile(root, cacheName(root, path, stamp), encodePng(image));
            QMetaObject::invokeMethod(
                receiver,
                [guard = std::move(guard), path, stamp, image = std::move(image)] {
                    if (guard) {
                        guard->finish(path, stamp, image, /*stored=*/true);
                    }
                },
                Qt::QueuedConnection);
        });
        return true;
    }
    finish(path, stamp, makePreview(path));
    return true;
}

QImage ThumbnailCache::makePreview(const QString& path) const
{
    if (isImageSuffix(QFileInfo(path).suffix().toLower())) {
        return readScaledImage(root_, path);
    }
    return renderer_ ? renderer_(path) : QImage();
}

void ThumbnailCache::finish(const QString& path, long long stamp, const QImage& image, bool stored)
{
    if (inFlight_.remove(path)) {
        startImageJobs();
    }
    if (image.isNull()) {
        stamps_.insert(path, stamp);
        icons_.insert(path, typeIcon(QFileInfo(path).suffix().toLower()));
        return;
    }
    if (!stored) {
        storeCacheFile(root_, cacheName(root_, path, stamp), encodePng(image));
    }
    icons_.insert(path, QIcon(QPixmap::fromImage(image)));
    stamps_.insert(path, stamp);
    emit previewReady(path);
}

QString ThumbnailCache::cacheFile(const QString& path, long long stamp) const
{
    return QDir(root_).filePath(
        QStringLiteral("%1/%2").arg(QLatin1String(kThumbnailFolder), cacheName(root_, path, stamp)));
}

QIcon ThumbnailCache::typeIcon(const QString& suffix)
{
    static QHash<QString, QIcon> icons;
    const QString key = suffix.toLower();
    const auto found = icons.constFind(key);
    if (found != icons.cend()) {
        return *found;
    }
    QIcon icon;
    for (const int size : {32, 64, 128}) {
        icon.addPixmap(drawBadge(key, size));
    }
    icons.insert(key, icon);
    return icon;
}

QString ThumbnailCache::typeLabel(const QString& suffix)
{
    const QString key = suffix.toLower();
    if (key == u"cpp" || key == u"cc" || key == u"cxx") {
        return QStringLiteral("C++");
    }
    if (key == u"hpp" || key == u"h") {
        return QStringLiteral("H");
    }
    if (key == u"oscene") {
        return QStringLiteral("SCENE");
    }
    if (key == u"oprefab") {
        return QStringLiteral("PREFAB");
    }
    if (key == u"omat") {
        return QStringLiteral("MAT");
    }
    if (key == u"otimeline") {
        return QStringLiteral("TIME");
    }
    if (key == u"orvane") {
        return QStringLiteral("PROJ");
    }
    if (key.isEmpty()) {
        return QStringLiteral("FILE");
    }
    return key.left(5).toUpper();
}

} // namespace orvane::editor
