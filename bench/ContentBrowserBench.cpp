// Measures the content browser opening a big folder, offscreen: `navigate` to a
// folder of N files, with the thumbnail cache set, until the file model reports the
// folder loaded and the grid has been painted once, against a bare QFileSystemModel
// and QListView with the same settings doing the same. QDir::entryInfoList of the
// folder is printed for information (the disk's own cost).
// Goal: at most 1.2 times the bare views.
//
// Usage: bench_content_browser [runs per comparison, default 5]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>

#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/ThumbnailCache.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {1'000, 10'000};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A project with Content/Files<N> holding N small files of mixed kinds.
QString makeProject(const QString& base, int count)
{
    const QString root = base + QStringLiteral("/Project%1").arg(count);
    const QString folder = root + QStringLiteral("/Content/Files%1").arg(count);
    QDir().mkpath(folder);
    const char* suffixes[] = {"txt", "lua", "omat", "glb", "wav", "json", "oscene", "cpp"};
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/file%1.%2").arg(i).arg(QLatin1String(suffixes[i % 8])));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return root;
}

// Runs the event loop until `model` reports `folder` loaded.
void waitLoaded(QFileSystemModel& model, const QString& folder, const std::function<void()>& start)
{
    QEventLoop loop;
    const auto connection =
        QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& loaded) {
            if (loaded == folder) {
                loop.quit();
            }
        });
    QTimer::singleShot(0, &loop, start);
    loop.exec();
    QObject::disconnect(connection);
}

void setUpList(QListView& list)
{
    list.setViewMode(QListView::IconMode);
    list.setIconSize(QSize(64, 64));
    list.setGridSize(QSize(110, 108));
    list.setResizeMode(QListView::Adjust);
    list.setMovement(QListView::Static);
    list.setWordWrap(true);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
}

double panelOpen(const QString& root, const QString& folder)
{
    editor::ContentBrowserPanel panel(root, nullptr);
    editor::ThumbnailCache cache(root);
    panel.setThumbnails(&cache);
    panel.resize(900, 600);
    panel.show();
    QCoreApplication::processEvents();
    auto* list = panel.findChild<QListView*>();
    auto& model = *static_cast<QFileSystemModel*>(list->model());
    const Clock::time_point start = Clock::now();
    waitLoaded(model, folder, [&] { panel.navigate(folder); });
    list->viewport()->repaint();
    return millisecondsSince(start);
}

double bareOpen(const QString& root, const QString& folder)
{
    QFileSystemModel model;
    model.setReadOnly(false);
    model.setRootPath(root);
    model.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    QListView list;
    list.setModel(&model);
    setUpList(list);
    list.resize(700, 600);
    list.show();
    QCoreApplication::processEvents();
    const Clock::time_point start = Clock::now();
    waitLoaded(model, folder, [&] { list.setRootIndex(model.index(folder)); });
    list.viewport()->repaint();
    return millisecondsSince(start);
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    QTemporaryDir base;
    std::vector<RatioLine> lines;
    for (const int size : kSizes) {
        const QString root = makeProject(base.path(), size);
        const QString folder = root + QStringLiteral("/Content/Files%1").arg(size);
        const Clock::time_point listed = Clock::now();
        const auto entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        std::printf("%d files: QDir::entryInfoList %.1f ms (%lld entries, for information)\n", size,
                    millisecondsSince(listed), static_cast<long long>(entries.size()));
        TurnTimes times = timeInTurns(
            "navigate and first paint, " + std::to_string(size) + " files", runs,
            [&] { return panelOpen(root, folder); }, [&] { return bareOpen(root, folder); });
        std::printf("%d files: panel median %.1f ms, bare views median %.1f ms\n", size, medianOf(times.ours),
                    medianOf(times.peer));
        lines.push_back(std::move(times.line));
    }
    printRatioSummary(stdout, "Content browser against a bare QFileSystemModel and QListView (goal <= 1.2)", lines);
    return 0;
}
