// Thumbnail cache: type badges, image previews read on the pool, renders through
// the owner's function, cache files that survive a restart and go stale with the
// file, and jobs that outlive the cache.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/FileWriterChecks.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

// Drives a ThumbnailCache over a temporary project, with icon() as the request and previewReady as
// the answer. A test writes a file under Content and asks for its icon, which comes back at once
// as a badge or an earlier preview while a job may be queued; it then runs the event loop or calls
// processAll() to work off the queue. Results are judged by the centre pixel, by pending() and by
// the cache file, whose name the fixture works out for itself. A second cache on the same root
// stands for a restarted editor.
class ThumbnailCacheTest : public orvane::test::WindowTest {
protected:
    // Neither QFile nor QImage::save creates missing folders, so Content has to exist before
    // writeImage() or writeFile() runs.
    ThumbnailCacheTest() { QDir(root()).mkpath(QStringLiteral("Content")); }

    QString root() const { return app::toQString(dir_.path()); }
    QString content(const QString& name) const { return root() + QStringLiteral("/Content/") + name; }

    // The default size is twice as wide as high, which lets a test tell a preview that kept its
    // aspect (128 by 64) from a stretched one (128 by 128).
    QString writeImage(const QString& name, const QColor& colour, QSize size = {256, 128}) const
    {
        QImage image(size, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels; only the fill gives them a known colour.
        image.fill(colour);
        const QString path = content(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The QFile closes and flushes as it goes out of scope, so the caller finds the full content
    // on disk. WriteOnly empties a file left by an earlier call.
    QString writeFile(const QString& name, const QByteArray& bytes = "x") const
    {
        const QString path = content(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // ASSERT_TRUE returns from the function it stands in, so this must return void, and a failure
    // ends the helper but not the calling test.
    static void setTime(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        // setFileTime() needs an open file, and ReadWrite opens it without emptying it as
        // WriteOnly would.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Reads the time the file has now, so call it after the last write or setTime(); a value taken
    // earlier names a different cache file.
    static long long stamp(const QString& path)
    {
        return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    }
    // Rebuilds the name without asking the cache: the SHA-1 in hex of the path relative to the
    // project, a bar and the stamp in milliseconds, as in "Content/a.png|1700000000000". A new
    // modification time therefore gives a new name. The key format lives both here and in the
    // cache, and the two have to change together.
    QString expectedCacheFile(const QString& relative, long long stamp) const
    {
        const QByteArray key = relative.toUtf8() + '|' + QByteArray::number(stamp);
        return root() + QStringLiteral("/Saved/Thumbnails/") +
               QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) + ".png";
    }
    // QIcon::pixmap() may return less than the size asked for, so the middle comes from the
    // image's own size; a fixed (64, 64) would lie outside an image 64 high.
    static QRgb centre(const QIcon& icon)
    {
        const QImage image = icon.pixmap(128, 128).toImage();
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    // The caches are locals of the test bodies, so they are gone before this folder is.
    orvane::test::TempDir dir_;
};

// The cases take in an empty suffix (FILE), an upper-case one, suffixes with a label of their own
// such as cxx to C++, and a long one cut to five letters, fbxmodel to FBXMO.
TEST_F(ThumbnailCacheTest, BadgesCarryTheTypeLabelAndColourAtThreeSizes)
{
    struct Case {
        const char* suffix;
        const char* label;
        QColor colour;
    };
    const Case cases[] = {
        {"txt", "TXT", QColor(108, 116, 130)},    {"", "FILE", QColor(108, 116, 130)},
        {"JSON", "JSON", QColor(201, 162, 39)},   {"cxx", "C++", QColor(79, 134, 232)},
        {"hpp", "H", QColor(155, 107, 227)},      {"otimeline", "TIME", QColor(226, 109, 74)},
        {"orvane", "PROJ", QColor(201, 162, 39)}, {"fbxmodel", "FBXMO", QColor(108, 116, 130)},
        {"webp", "WEBP", QColor(63, 182, 117)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        EXPECT_EQ(ThumbnailCache::typeLabel(QString::fromLatin1(c.suffix)), QString::fromLatin1(c.label));
        const QIcon icon = ThumbnailCache::typeIcon(QString::fromLatin1(c.suffix));
        const QList<QSize> sizes = icon.availableSizes();
        for (const int side : {32, 64, 128}) {
            EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
            // Inside the badge at its left end, clear of its centred label.
            const QImage image = icon.pixmap(side, side).toImage();
            // The sample point is laid out for a 64-pixel icon and scaled: s is 0.5, 1 and 2,
            // which gives (4, 18), (8, 36) and (16, 72).
            const double s = side / 64.0;
            const QColor badge = image.pixelColor(int(std::ceil(8 * s)), int(36 * s));
            // Two steps of slack let rounding in the drawing pass, while the different badge
            // colours in the table lie much further apart.
            EXPECT_NEAR(badge.red(), c.colour.red(), 2) << side;
            EXPECT_NEAR(badge.green(), c.colour.green(), 2) << side;
            EXPECT_NEAR(badge.blue(), c.colour.blue(), 2) << side;
        }
    }
    // One drawing per suffix whatever its case.
    EXPECT_EQ(ThumbnailCache::typeIcon("JSON").cacheKey(), ThumbnailCache::typeIcon("json").cacheKey());
}

TEST_F(ThumbnailCacheTest, AnImagePreviewArrivesOnceThroughThePoolAndIsWrittenAsItsCacheFile)
{
    ThumbnailCache cache(root());
    QSignalSpy ready(&cache, &ThumbnailCache::previewReady);
    const QString path = writeImage("a.png", Qt::red);
    // Built after the write, because QFileInfo caches what it reads about a file.
    const QFileInfo info(path);

    const QIcon first = cache.icon(info);
    EXPECT_EQ(first.cacheKey(), ThumbnailCache::typeIcon("png").cacheKey());
    cache.icon(info); // asked again while pending: still queued once
    EXPECT_EQ(cache.pending(), 1);

    // qWaitFor() runs the event loop while it polls, so results queued to this thread are
    // delivered; a plain sleep would not deliver them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.pending() == 0; }, 5000));
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), path);
    EXPECT_TRUE(cache.hasPreview(path));
    EXPECT_EQ(QColor(centre(cache.icon(info))), QColor(Qt::red));
    const QString file = expectedCacheFile("Content/a.png", stamp(path));
    ASSERT_TRUE(QFileInfo::exists(file));
    // Scaled into the preview square, aspect kept.
    EXPECT_EQ(QImage(file).size(), QSize(128, 64));
    // The repeated request could still bring a second signal after the first count, so events run
    // for another 60 ms before counting again.
    QTest::qWait(60);
    EXPECT_EQ(ready.count(), 1);
}

// Without a renderer a model gets its badge and no job. That outcome is not remembered: once
// setRenderer() has been called, the same icon() request queues one.
TEST_F(ThumbnailCacheTest, RendersOnlyWithARendererAndOncePerFile)
{
    ThumbnailCache cache(root());
    const QString model = writeFile("Tree.glb");
    EXPECT_EQ(cache.icon(QFileInfo(model)).cacheKey(), ThumbnailCache::typeIcon("glb").cacheKey());
    EXPECT_EQ(cache.pending(), 0);

    int renders = 0;
    cache.setRenderer([&](const QString& path) {
        ++renders;
        EXPECT_EQ(path, model);
        QImage image(128, 128, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    });
    QSignalSpy ready(&cache, &ThumbnailCache::previewReady);
    cache.icon(QFileInfo(model));
    cache.icon(QFileInfo(model));
    EXPECT_EQ(cache.pending(), 1);
    cache.processAll();
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(QColor(centre(cache.icon(QFileInfo(model)))), QColor(Qt::blue));

    // A second cache on the same project (the editor restarted) reuses the file.
    ThumbnailCache restarted(root());
    int rerenders = 0;
    // Returns a null image, so blue from this second cache can only come from the stored file and
    // not from a render.
    restarted.setRenderer([&](const QString&) {
        ++rerenders;
        return QImage();
    });
    // The very first request already returns the preview and queues nothing, so the cache file is
    // read within icon() itself.
    EXPECT_EQ(QColor(centre(restarted.icon(QFileInfo(model)))), QColor(Qt::blue));
    EXPECT_EQ(restarted.pending(), 0);
    restarted.processAll();
    EXPECT_EQ(rerenders, 0);
}

TEST_F(ThumbnailCacheTest, ATouchedFileKeepsItsStalePreviewUntilTheNewOneIsReady)
{
    ThumbnailCache cache(root());
    const QString path = writeImage("b.png", Qt::green);
    cache.icon(QFileInfo(path));
    cache.processAll();
    const QIcon old = cache.icon(QFileInfo(path));
    // Worked out before the rewrite, as stamp() would afterwards read the new time.
    const QString oldFile = expectedCacheFile("Content/b.png", stamp(path));

    writeImage("b.png", Qt::yellow);
    // Two writes close together can end up with the same modification time. Ten seconds ahead
    // makes the stamp differ for certain, and the differing stamp is what makes the old preview
    // stale.
    setTime(path, QDateTime::currentDateTime().addSecs(10));
    // Created after the first preview and before the request below, so it sees the second signal
    // and nothing earlier.
    QSignalSpy ready(&cache, &ThumbnailCache::previewReady);
    // Equal cache keys mean the very icon shown before, not a badge or a redrawn copy.
    EXPECT_EQ(cache.icon(QFileInfo(path)).cacheKey(), old.cacheKey());
    EXPECT_EQ(cache.pending(), 1);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(QColor(centre(cache.icon(QFileInfo(path)))), QColor(Qt::yellow));
    EXPECT_TRUE(QFileInfo::exists(expectedCacheFile("Content/b.png", stamp(path))));
    EXPECT_TRUE(QFileInfo::exists(oldFile)); // old files are never deleted
}

TEST_F(ThumbnailCacheTest, InvalidateRequeuesOnlyShownFilesAndVanishedFilesAreDropped)
{
    ThumbnailCache cache(root());
    const QString never = writeImage("never.png", Qt::red);
    cache.invalidate(never);
    EXPECT_EQ(cache.pending(), 0);

    int renders = 0;
    cache.setRenderer([&](const QString&) {
        ++renders;
        QImage image(128, 128, QImage::Format_RGB32);
        // Red for the first call and cyan for later ones, so the colour tells which render is on
        // show.
        image.fill(renders == 1 ? Qt::red : Qt::cyan);
        return image;
    });
    const QString material = writeFile("Rock.omat", "{}");
    cache.icon(QFileInfo(material));
    cache.processAll();
    // The file is unchanged, so its stamp and cache file name stay the same. The second render
    // shows that invalidate() does not settle for the cache file already there.
    cache.invalidate(material);
    EXPECT_EQ(cache.pending(), 1);
    EXPECT_EQ(QColor(centre(cache.icon(QFileInfo(material)))), QColor(Qt::red)); // the old one meanwhile
    EXPECT_EQ(cache.pending(), 1);
    cache.processAll();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(QColor(centre(cache.icon(QFileInfo(material)))), QColor(Qt::cyan));

    const QString gone = writeFile("Gone.omat", "{}");
    cache.icon(QFileInfo(gone));
    // Removed after queueing and before the queue is worked off: the job ends without calling the
    // renderer, so renders stays at 2 and pending() returns to 0.
    ASSERT_TRUE(QFile::remove(gone));
    cache.processAll();
    EXPECT_EQ(renders, 2);
    EXPECT_FALSE(cache.hasPreview(gone));
    EXPECT_EQ(cache.pending(), 0);
}

// Two kinds of failure end alike: a renderer that returns a null image, and a PNG whose bytes do
// not decode.
TEST_F(ThumbnailCacheTest, ANullRenderLeavesTheBadgeWithoutFileOrSignal)
{
    ThumbnailCache cache(root());
    int renders = 0;
    cache.setRenderer([&](const QString&) {
        ++renders;
        return QImage();
    });
    const QString prefab = writeFile("Door.oprefab", "{}");
    const QString broken = writeFile("broken.png", "not an image");
    QSignalSpy ready(&cache, &ThumbnailCache::previewReady);
    cache.icon(QFileInfo(prefab));
    cache.icon(QFileInfo(broken));
    cache.processAll();
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(cache.icon(QFileInfo(prefab)).cacheKey(), ThumbnailCache::typeIcon("oprefab").cacheKey());
    EXPECT_EQ(cache.icon(QFileInfo(broken)).cacheKey(), ThumbnailCache::typeIcon("png").cacheKey());
    EXPECT_EQ(cache.pending(), 0); // not tried again while unchanged
    EXPECT_EQ(renders, 1);
    // Not even the folder appears, so it is not created ahead of a preview to store.
    EXPECT_FALSE(QFileInfo::exists(root() + "/Saved/Thumbnails"));
}

TEST_F(ThumbnailCacheTest, ALinkedThumbnailFolderIsNotWrittenThrough)
{
    orvane::test::TempDir outside;
    QDir(root()).mkpath("Saved");
    // Saved has to exist before the link can be made in it, and the link has to be there before
    // the cache first writes, or Thumbnails would become a real folder.
    ASSERT_TRUE(QFile::link(app::toQString(outside.path()), root() + "/Saved/Thumbnails"));
    ThumbnailCache cache(root());
    QSignalSpy ready(&cache, &ThumbnailCache::previewReady);
    const QString path = writeImage("c.png", Qt::red);
    cache.icon(QFileInfo(path));
    cache.processAll();
    EXPECT_EQ(ready.count(), 1); // kept in memory and announced all the same
    // Hidden entries are listed too, so a dot-named temporary file left in the link's target would
    // also fail the test.
    EXPECT_TRUE(QDir(app::toQString(outside.path())).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A cache file is written like every file of a user's: nothing found at its name or
// at a temporary name beside it is opened, followed or removed, and a failed write
// keeps the old file.
TEST_F(ThumbnailCacheTest, CacheFilesAreWrittenByTheSharedReplaceRoutine)
{
    ThumbnailCache cache(root());
    const QString path = writeImage("w.png", Qt::blue);
    cache.icon(QFileInfo(path));
    cache.processAll();
    // The picture is not touched again, so its stamp holds and each invalidate() leads to a write
    // at this same name.
    const std::filesystem::path target = app::toPath(expectedCacheFile("Content/w.png", stamp(path)));
    // Success is judged by what lies at the target: a regular file, with symlink_status() so that
    // a link there is not followed, whose bytes begin with the PNG signature. The bool argument is
    // ignored.
    const orvane::test::FileWriter writer{"thumbnail cache file", target, [&](bool) {
                                              cache.invalidate(path);
                                              cache.processAll();
                                              return std::filesystem::is_regular_file(
                                                         std::filesystem::symlink_status(target)) &&
                                                     orvane::test::readFileBytes(target).starts_with("\x89PNG");
                                          }};
    orvane::test::checkFileWriter(writer);
}

// A FIFO or a link to a device named like a picture is refused by the checked reader
// without blocking (the main thread reads when asked to work off the queue) and keeps
// its badge.
TEST_F(ThumbnailCacheTest, PicturesThatAreNoFilesKeepTheirBadgeAndNeverBlock)
{
    const QString fifo = content("pipe.png");
    ASSERT_TRUE(orvane::test::makeFifo(app::toPath(fifo)));
    const QString zero = content("zero.png");
    // Reading /dev/zero never reaches an end, and opening a FIFO can wait for its other side, so
    // the two names stand for two ways to hang.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ThumbnailCache cache(root());
    // Has to be in place before the first icon() call, since jobs may start from then on.
    const orvane::test::FifoWatchdog watchdog(app::toPath(fifo), std::chrono::seconds(1));
    for (const QString& path : {fifo, zero}) {
        cache.icon(QFileInfo(path));
    }
    cache.processAll();
    EXPECT_FALSE(watchdog.freed()) << "the cache opened the FIFO";
    for (const QString& path : {fifo, zero}) {
        EXPECT_EQ(cache.icon(QFileInfo(path)).cacheKey(), ThumbnailCache::typeIcon("png").cacheKey());
    }
}

// Run under ThreadSanitizer too: the cache goes while its image jobs still run.
TEST_F(ThumbnailCacheTest, ThreadsDestroyingTheCacheWithImageJobsInFlightIsClean)
{
    QStringList paths;
    for (int i = 0; i < 24; ++i) {
        paths << writeImage(QStringLiteral("img%1.png").arg(i), Qt::magenta, {512, 512});
    }
    for (int round = 0; round < 3; ++round) {
        auto cache = std::make_unique<ThumbnailCache>(root());
        for (const QString& path : paths) {
            cache->icon(QFileInfo(path));
        }
        // Returns once fewer than 24 jobs are pending, so that others may still be queued or
        // running when the cache is destroyed. In later rounds, cache files from earlier ones can
        // answer some requests at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cache->pending() < paths.size(); }, 5000));
        cache.reset();
        QTest::qWait(5);
    }
    // The jobs read files under the fixture's folder, so they have to end before the test does.
    // Waiting first also means that their last results are already posted when processEvents()
    // runs.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the jobs' late results find no cache
}

} // namespace
} // namespace orvane::editor
