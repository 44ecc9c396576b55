// The editor window watching its project on real folders, offscreen: a texture saved
// in place or renamed over reloads once, only files with a known earlier time count
// as changed, unloaded files only refresh their thumbnails, new folders are watched by
// the folder rules, the start-up list stops at 2000 folders, the start-up scan never
// overwrites a newer time and is dropped when its window is gone. Also the preview
// framing of tiny assets and previews without a renderer.

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QThreadPool>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "PreviewCamera.h"

namespace orvane::editor {
namespace {

namespace fs = std::filesystem;

constexpr int kReloadWaitMs = 60000;
// Longer than the reload delay: time for a second, unwanted reload to show.
constexpr int kQuietMs = 450;

QByteArray pngOf(Qt::GlobalColor colour)
{
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeBytes(const fs::path& file, const QByteArray& bytes)
{
    test::writeFileBytes(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Moves the file's modification time, so a change never hides inside one millisecond.
void shiftTime(const fs::path& file, int seconds)
{
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(seconds));
}

class EditorWindowContentTest : public orvane::test::WindowTest {
protected:
    void SetUp() override
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        ASSERT_TRUE(project.has_value());
        project_ = std::move(*project);
        root_ = project_.rootDir();
        fs::create_directories(root_ / "Content" / "Textures");
        for (const char* name : {"a.png", "other.png"}) {
            writeBytes(textures() / name, pngOf(Qt::red));
            shiftTime(textures() / name, -60);
        }
    }

    fs::path textures() const { return root_ / "Content" / "Textures"; }
    QString texturesText() const { return app::toQString(textures()); }
    QString text(const fs::path& path) const { return app::toQString(path); }

    std::unique_ptr<EditorWindow> open() { return std::make_unique<EditorWindow>(app_, project_); }

    // The start-up scan has read the disk; its result waits in the event queue.
    static void waitForScan() { QThreadPool::globalInstance()->waitForDone(); }
    static void deliverScan() { QCoreApplication::sendPostedEvents(); }

    std::size_t reloadLines(const test::LogCapture& log, const std::string& file) const
    {
        const auto texts = log.texts(LogLevel::Info, "Editor");
        return std::size_t(std::count(texts.begin(), texts.end(), "reloaded " + file));
    }

    QStringList watchedRelative(const EditorWindow& window) const
    {
        QStringList folders;
        const QDir root(text(root_));
        for (const QString& folder : window.watchedFolders()) {
            folders.append(folder == root.absolutePath() ? QStringLiteral(".") : root.relativeFilePath(folder));
        }
        folders.sort();
        return folders;
    }

    // In memory: removing thousands of folders from a disk takes seconds.
    orvane::test::TempDir dir_{orvane::test::TempDir::inMemoryBase()};
    Project project_;
    fs::path root_;
    app::AppContext app_{app::AppOptions{}};
};

TEST_F(EditorWindowContentTest, ATextureSavedInPlaceOrRenamedOverReloadsOnce)
{
    auto window = open();
    waitForScan();
    deliverScan();
    test::LogCapture log;
    const std::string name = "Content/Textures/a.png";

    struct Case {
        const char* how;
        void (*save)(const fs::path& folder);
    };
    const Case cases[] = {
        {"rewritten in place, as cp does",
         [](const fs::path& folder) {
             std::ofstream out(folder / "a.png", std::ios::binary | std::ios::trunc);
             const QByteArray bytes = pngOf(Qt::green);
             out.write(bytes.constData(), bytes.size());
         }},
        {"written beside and renamed over",
         [](const fs::path& folder) {
             writeBytes(folder / "a.png.part", pngOf(Qt::blue));
             fs::rename(folder / "a.png.part", folder / "a.png");
         }},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(window->assets().texture(name).has_value());
        c.save(textures());
        ++expected;
        ASSERT_TRUE(QTest::qWaitFor([&] { return reloadLines(log, name) == expected; }, kReloadWaitMs));
        QTest::qWait(kQuietMs);
        EXPECT_EQ(reloadLines(log, name), expected) << "one reload per save";
    }
    EXPECT_EQ(reloadLines(log, "Content/Textures/other.png"), 0u);
}

TEST_F(EditorWindowContentTest, OnlyKnownFilesWithANewTimeCountAndUnloadedOnesOnlyRefreshTheirThumbnail)
{
    auto window = open();
    waitForScan();
    deliverScan();
    auto* thumbnails = window->findChild<ThumbnailCache*>();
    ASSERT_NE(thumbnails, nullptr);
    thumbnails->icon(QFileInfo(text(textures() / "other.png")));
    thumbnails->processAll();
    ASSERT_TRUE(thumbnails->hasPreview(text(textures() / "other.png")));
    ASSERT_EQ(thumbnails->pending(), 0);
    test::LogCapture log;

    // Seen for the first time after start: recorded, not reloaded, even when loaded.
    writeBytes(textures() / "late.png", pngOf(Qt::green));
    ASSERT_TRUE(window->assets().texture("Content/Textures/late.png").has_value());
    EXPECT_EQ(window->reloadChangedIn(texturesText()), 0);
    EXPECT_TRUE(window->assets().texture("Content/Textures/late.png").has_value());
    shiftTime(textures() / "late.png", 5);
    EXPECT_EQ(window->reloadChangedIn(texturesText()), 1) << "its second change counts";
    EXPECT_EQ(reloadLines(log, "Content/Textures/late.png"), 1u);
    EXPECT_EQ(window->reloadChangedIn(texturesText()), 0) << "nothing changed since";

    // Known but never loaded: nothing to drop and nothing logged, yet a new thumbnail.
    shiftTime(textures() / "other.png", 5);
    EXPECT_EQ(window->reloadChangedIn(texturesText()), 0);
    EXPECT_EQ(reloadLines(log, "Content/Textures/other.png"), 0u);
    EXPECT_EQ(thumbnails->pending(), 1);
}

TEST_F(EditorWindowContentTest, FoldersAreWatchedByTheFolderRules)
{
    for (const char* folder : {"Content/A/B", "Saved/X", ".git/objects", "Content/.cache/Sub", "SavedGames"}) {
        fs::create_directories(root_ / folder);
    }
    orvane::test::TempDir outside;
    fs::create_directory_symlink(outside.path(), root_ / "Content" / "Linked");
    auto window = open();

    const QStringList atStart = watchedRelative(*window);
    for (const char* folder : {".", "Content", "Content/A", "Content/A/B", "Content/Scenes", "SavedGames"}) {
        EXPECT_TRUE(atStart.contains(QString::fromLatin1(folder))) << folder;
    }
    for (const char* folder :
         {"Saved", "Saved/X", ".git", ".git/objects", "Content/.cache", "Content/.cache/Sub", "Content/Linked"}) {
        EXPECT_FALSE(atStart.contains(QString::fromLatin1(folder))) << folder << " is left out at start";
    }

    // New folders under Content: the hidden one first, so once New is watched the
    // reload that saw both has run.
    fs::create_directory(root_ / "Content" / ".hidden");
    fs::create_directory(root_ / "Content" / "New");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watchedRelative(*window).contains("Content/New"); }, kReloadWaitMs));
    EXPECT_FALSE(watchedRelative(*window).contains("Content/.hidden"));

    // A change in the root adds Saved, which the start-up rules left out.
    test::writeFileBytes(root_ / "notes.txt", "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return watchedRelative(*window).contains("Saved"); }, kReloadWaitMs));
}

TEST_F(EditorWindowContentTest, AtStartAtMost2000FoldersAreWatched)
{
    const fs::path many = root_ / "Content" / "Many";
    for (int i = 0; i < 2000; ++i) {
        fs::create_directories(many / ("f" + std::to_string(i)));
    }
    auto window = open();
    const QStringList watched = watchedRelative(*window);
    EXPECT_EQ(watched.size(), 2000);
    EXPECT_TRUE(watched.contains(".")) << "the root counts as one";
    EXPECT_TRUE(watched.contains("Content/Scenes")) << "a shallow folder comes before the deep ones";
}

TEST_F(EditorWindowContentTest, TheStartUpScanNeverOverwritesANewerTimeAndIsDroppedWithItsWindow)
{
    auto window = open();
    waitForScan();
    // The scan read the old time; before it is delivered a reload records a newer one.
    shiftTime(textures() / "a.png", 30);
    EXPECT_EQ(window->reloadChangedIn(texturesText()), 0) << "first seen by the reload";
    deliverScan();
    ASSERT_TRUE(window->assets().texture("Content/Textures/a.png").has_value());
    EXPECT_EQ(window->reloadChangedIn(texturesText()), 0) << "the scan's older time was not taken";

    auto closing = open();
    waitForScan();
    closing.reset();
    deliverScan(); // the result finds no window and is dropped (AddressSanitizer checks the rest)
    SUCCEED();
}

TEST_F(EditorWindowContentTest, PreviewFramingKeepsTinyAssetsInViewAndNoRendererGivesNoPicture)
{
    struct Case {
        const char* name;
        Aabb box;
        float radius;
        float nearPlane;
    };
    const float bigRadius = glm::length(glm::vec3(4.0f)) * 0.5f;
    const Case cases[] = {
        {"one millimetre", {glm::vec3(-0.0005f), glm::vec3(0.0005f)}, 0.01f, 0.01f},
        {"a point", {glm::vec3(3.0f), glm::vec3(3.0f)}, 0.01f, 0.01f},
        {"four metres", {glm::vec3(-2.0f), glm::vec3(2.0f)}, bigRadius, bigRadius * 0.01f},
        {"forty metres", {glm::vec3(-20.0f), glm::vec3(20.0f)}, bigRadius * 10.0f, bigRadius * 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(previewRadius(c.box), c.radius);
        const CameraView view = previewCamera(c.box);
        EXPECT_FLOAT_EQ(view.nearPlane, c.nearPlane);
        EXPECT_FLOAT_EQ(view.fovY, glm::radians(35.0f));
        const glm::vec3 centre = (c.box.min + c.box.max) * 0.5f;
        EXPECT_NEAR(glm::length(view.position - centre), c.radius / std::sin(glm::radians(17.5f)) * 1.05f,
                    c.radius * 1e-4f);
        // The centre lies straight ahead.
        const glm::vec4 ahead = view.view * glm::vec4(centre, 1.0f);
        EXPECT_NEAR(ahead.x, 0.0f, c.radius * 1e-3f);
        EXPECT_NEAR(ahead.y, 0.0f, c.radius * 1e-3f);
        EXPECT_LT(ahead.z, 0.0f);
    }

    app::AppOptions noGpu;
    noGpu.gpu = 999;
    app::AppContext without(noGpu);
    auto project = Project::create(dir_.path() / "Other", "Other", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    EditorWindow window(without, std::move(*project));
    ASSERT_EQ(without.renderer(), nullptr);
    EXPECT_TRUE(window.renderPreview(text(textures() / "a.png")).isNull());
}

} // namespace
} // namespace orvane::editor
