// Measures the editor window's reload of one watched folder, offscreen: a folder of N
// files of which one (a texture the asset library holds) got a new modification time,
// through EditorWindow::reloadChangedIn (listing, subfolder check, time table, the
// texture dropped from the caches), against the floor of that work: a plain listing
// of the same folder with every file's modification time (std::filesystem).
// Everything the window stores (settings, recent projects) goes to a temporary folder.
//
// Usage: bench_content_reload [runs per comparison, default 15]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <orvane/appcommon/AppContext.h>
#include <orvane/core/Logger.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr int kReloadSizes[] = {200, 2'000, 10'000};

// What a bare listing gives: every file's path and modification time.
std::size_t listWithTimes(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) {
            continue;
        }
        const auto time = it->last_write_time(entryError);
        files.emplace_back(it->path().string(), time.time_since_epoch().count());
    }
    return files.size();
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    useBenchHome(home.path());
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 15);
    Logger::instance().setMinLevel(LogLevel::Warn);

    QImage picture(4, 4, QImage::Format_RGBA8888);
    picture.fill(Qt::red);
    app::AppContext context{app::AppOptions{}};
    std::vector<RatioLine> lines;
    for (const int size : kReloadSizes) {
        const std::string files = std::to_string(size) + " files";
        const std::filesystem::path root = home.path().toStdString() + "/Game" + std::to_string(size);
        auto project = Project::create(root, "Game", ProjectTemplate::Empty);
        if (!project) {
            std::fprintf(stderr, "%s\n", project.error().message.c_str());
            return 1;
        }
        const std::filesystem::path folder = root / "Content" / "Textures";
        std::filesystem::create_directories(folder);
        for (int i = 1; i < size; ++i) {
            std::ofstream(folder / ("file" + std::to_string(i) + ".txt")) << 'x';
        }
        const std::filesystem::path changed = folder / "Changed.png";
        if (!picture.save(QString::fromStdString(changed.string()))) {
            std::fprintf(stderr, "cannot write %s\n", changed.c_str());
            return 1;
        }

        editor::EditorWindow window(context, std::move(*project));
        // The start-up scan's times, so the reloads compare against them.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const QString watched = QString::fromStdString(folder.string());
        int reloaded = 0;

        TurnTimes reload = timeInTurns(
            files + ": reloadChangedIn / listing with times", runs,
            [&] {
                (void)window.assets().texture("Content/Textures/Changed.png");
                std::filesystem::last_write_time(changed,
                                                 std::filesystem::last_write_time(changed) + std::chrono::seconds(1));
                return millisecondsOf([&] { reloaded += window.reloadChangedIn(watched); });
            },
            [&] { return millisecondsOf([&] { (void)listWithTimes(folder); }); });
        if (reloaded != runs) {
            std::fprintf(stderr, "%s: %d reloads in %d runs\n", files.c_str(), reloaded, runs);
            return 1;
        }
        std::printf("%s: reloadChangedIn %.2f ms (listing with times %.2f ms) (medians)\n", files.c_str(),
                    medianOf(reload.ours), medianOf(reload.peer));
        lines.push_back(std::move(reload.line));
    }
    printRatioSummary(stdout, "folder reload time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}
