#include <orvane/appcommon/ProjectPictures.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <orvane/test/Fifo.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>

namespace orvane::app {
namespace {

// The bright pixels of a placeholder: its white initials, whatever the hue behind.
QImage initialsMask(const QString& name)
{
    const QImage picture = placeholderThumbnail(name, QSize(120, 90)).toImage();
    QImage mask(picture.size(), QImage::Format_Mono);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            mask.setPixel(x, y, QColor(picture.pixel(x, y)).value() > 160 ? 1 : 0);
        }
    }
    return mask;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixelIndex(x, y) != b.pixelIndex(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST(PlaceholderThumbnail, ThePictureDependsOnlyOnTheNameAndTheSize)
{
    test::testApplication();
    const QSize size(224, 126);
    const QImage first = placeholderThumbnail(QStringLiteral("Space Game"), size).toImage();
    EXPECT_EQ(first.size(), size);
    EXPECT_EQ(first, placeholderThumbnail(QStringLiteral("Space Game"), size).toImage());
    // Another name: another hue behind the initials.
    EXPECT_NE(first.pixel(2, 2), placeholderThumbnail(QStringLiteral("Platformer"), size).toImage().pixel(2, 2));
    EXPECT_TRUE(placeholderThumbnail(QStringLiteral("Empty"), QSize(0, 10)).isNull());
    EXPECT_FALSE(placeholderThumbnail(QString(), size).isNull());
}

TEST(PlaceholderThumbnail, ShowsTwoInitialsOfTheWordsOrAQuestionMark)
{
    test::testApplication();
    // Edges of anti-aliased glyphs over different hues may fall either side of the
    // threshold; different letters differ in hundreds of pixels.
    constexpr int kEdgeNoise = 60;
    const QImage mc = initialsMask(QStringLiteral("M C"));
    EXPECT_LT(differingPixels(initialsMask(QStringLiteral("my-cool_game")), mc), kEdgeNoise);
    EXPECT_LT(differingPixels(initialsMask(QStringLiteral("  Mad   cat ")), mc), kEdgeNoise);
    const QImage question = initialsMask(QStringLiteral("?"));
    EXPECT_LT(differingPixels(initialsMask(QStringLiteral("_- _")), question), kEdgeNoise);
    EXPECT_LT(differingPixels(initialsMask(QString()), question), kEdgeNoise);
    EXPECT_GT(differingPixels(mc, question), 4 * kEdgeNoise);
    EXPECT_GT(differingPixels(mc, initialsMask(QStringLiteral("My"))), 4 * kEdgeNoise);
}

TEST(ProjectPicture, CoversTheSizeFromTheTopLeftOrIsNoneForWhatIsNoPicture)
{
    const orvane::test::TempDir folder;
    const QString root = QString::fromStdString(folder.path().string());
    const QSize size(40, 20);
    EXPECT_TRUE(loadProjectPicture(root, size).isNull());

    // A square picture, left half red, right half blue: covering 40x20 scales it to
    // 40x40 and keeps the top half, so both colours stay side by side.
    QImage saved(10, 10, QImage::Format_RGB32);
    saved.fill(Qt::blue);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 5; ++x) {
            saved.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    QDir(root).mkpath("Saved");
    const std::filesystem::path file = folder.path() / "Saved" / "Thumbnail.png";
    ASSERT_TRUE(saved.save(QString::fromStdString(file.string())));
    const QImage picture = loadProjectPicture(root, size);
    EXPECT_EQ(picture.size(), size);
    EXPECT_EQ(QColor(picture.pixel(2, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.pixel(37, 10)), QColor(Qt::blue));

    std::filesystem::resize_file(file, 12);
    EXPECT_TRUE(loadProjectPicture(root, size).isNull());

    // Neither a FIFO nor a device is read: both are refused at once.
    std::filesystem::remove(file);
    ASSERT_TRUE(orvane::test::makeFifo(file));
    EXPECT_TRUE(orvane::test::finishesWithin(std::chrono::seconds(1), file,
                                             [&] { EXPECT_TRUE(loadProjectPicture(root, size).isNull()); }));
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/dev/zero", file);
    EXPECT_TRUE(loadProjectPicture(root, size).isNull());
}

// Cards and panels come and go while their pictures load: one that lives gets its
// picture through its event loop, one destroyed at any point of its load (before the
// load starts, during it, as it ends) is never called and breaks nothing.
TEST(ProjectPicture, ReachesAReceiverThatLivesAndNeverOneDestroyedMeanwhile)
{
    orvane::test::testApplication();
    const orvane::test::TempDir folder;
    const QString root = QString::fromStdString(folder.path().string());
    QDir(root).mkpath("Saved");
    QImage saved(16, 16, QImage::Format_RGB32);
    saved.fill(Qt::green);
    ASSERT_TRUE(saved.save(QString::fromStdString((folder.path() / "Saved" / "Thumbnail.png").string())));
    const QSize size(8, 8);

    QObject kept;
    QImage received;
    loadProjectPictureLater(root, size, &kept, [&](const QImage& picture) { received = picture; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isNull(); }, 10000));
    EXPECT_EQ(received.size(), size);
    EXPECT_EQ(QColor(received.pixel(4, 4)), QColor(Qt::green));

    // Loads of a picture and of a missing one, each receiver destroyed from a few
    // microseconds to well after its load ends, with the event loop run now and then.
    constexpr int kLoads = 10000;
    std::vector<char> destroyed(kLoads, 0);
    int callsAfterDestruction = 0;
    const QString missing = root + QStringLiteral("/missing");
    for (int load = 0; load < kLoads; ++load) {
        auto receiver = std::make_unique<QObject>();
        loadProjectPictureLater(load % 2 == 0 ? root : missing, size, receiver.get(),
                                [&, load](const QImage&) { callsAfterDestruction += destroyed[load]; });
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(load % 97);
        while (std::chrono::steady_clock::now() < until) {
        }
        if (load % 7 == 0) {
            QCoreApplication::processEvents();
        }
        destroyed[load] = 1;
        receiver.reset();
    }
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(callsAfterDestruction, 0);
}

TEST(RelativeTimeString, NamesTheSpanUpToAMonthThenTheDate)
{
    const std::int64_t now = 1'800'000'000;
    struct Case {
        std::int64_t t;
        QString expected;
    };
    const Case cases[] = {
        {0, "Never opened"},
        {-5, "Never opened"},
        {now + 100, "Just now"},
        {now - 59, "Just now"},
        {now - 60, "1 min ago"},
        {now - 3599, "59 min ago"},
        {now - 3600, "1 h ago"},
        {now - 86399, "23 h ago"},
        {now - 86400, "Yesterday"},
        {now - 172799, "Yesterday"},
        {now - 172800, "2 days ago"},
        {now - 2591999, "29 days ago"},
        {now - 2592000, QDateTime::fromSecsSinceEpoch(now - 2592000).toString("d MMM yyyy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t - now);
        EXPECT_EQ(relativeTimeString(c.t, now).toStdString(), c.expected.toStdString());
    }
    EXPECT_EQ(relativeTimeString(1), QDateTime::fromSecsSinceEpoch(1).toString("d MMM yyyy"));
}

} // namespace
} // namespace orvane::app
