// Measures the editor window's quick open, offscreen: showQuickOpen (gathering the
// shown scene's entities and the project's files, then making and showing the
// dialog) on a project of generated files with a level scene open, against a plain
// directory walk building the same relative paths as text plus a scene walk
// collecting the entity names, both stopping at the same number of entries.
//
// Usage: bench_quick_open [runs per comparison, default 5]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QString>

#include <orvane/appcommon/AppContext.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/QuickOpenDialog.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "LevelScene.h"
#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr std::size_t kEntryLimit = 20000;

struct Size {
    int files;
    std::int64_t entities;
};
constexpr Size kSizes[] = {{2'000, 1'000}, {20'000, 1'000}, {20'000, 10'000}};

// `count` files, a hundred per folder, under Content/Generated.
void writeFiles(const std::filesystem::path& root, int count)
{
    for (int i = 0; i < count; ++i) {
        const auto folder = root / "Content" / "Generated" / ("Group" + std::to_string(i / 100));
        if (i % 100 == 0) {
            std::filesystem::create_directories(folder);
        }
        std::ofstream(folder / ("asset_" + std::to_string(i) + ".bin"));
    }
}

// The peer: the entity names depth-first, then the files' relative paths, to the limit.
std::size_t plainWalk(const Scene& scene, const std::filesystem::path& root)
{
    std::vector<QString> entries;
    std::vector<Entity> pending(scene.roots().rbegin(), scene.roots().rend());
    while (!pending.empty() && entries.size() < kEntryLimit) {
        const Entity entity = pending.back();
        pending.pop_back();
        entries.push_back(QString::fromStdString(scene.nameOf(entity)));
        const auto& children = scene.childrenOf(entity);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator walk(root, error), end;
         !error && walk != end && entries.size() < kEntryLimit; walk.increment(error)) {
        if (walk->is_regular_file(error)) {
            entries.push_back(QString::fromStdString(walk->path().lexically_relative(root).generic_string()));
        }
    }
    return entries.size();
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    app::AppContext app{app::AppOptions{}};
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "orvane-bench-quick-open";

    std::vector<RatioLine> lines;
    for (const Size& size : kSizes) {
        std::filesystem::remove_all(base);
        auto project = Project::create(base / "Demo", "Demo", ProjectTemplate::Empty);
        if (!project) {
            std::fprintf(stderr, "cannot create the project: %s\n", project.error().message.c_str());
            return 1;
        }
        const std::filesystem::path root = project->rootDir();
        writeFiles(root, size.files);
        const auto scene = levelScene(size.entities);
        const auto sceneFile = root / "Content" / "Scenes" / "Level.oscene";
        if (!SceneSerializer::save(*scene, sceneFile)) {
            std::fprintf(stderr, "cannot write the scene\n");
            return 1;
        }
        editor::EditorWindow window(app, std::move(*project));
        window.openScene(QString::fromStdString(sceneFile.string()), false);

        std::size_t listed = 0;
        std::size_t walked = 0;
        const std::string label = std::to_string(size.files) + " files, " + std::to_string(size.entities) + " entities";
        TurnTimes times = timeInTurns(
            label + ": showQuickOpen / plain walks", runs,
            [&] {
                editor::QuickOpenDialog* dialog = nullptr;
                const double ms = millisecondsOf([&] { dialog = window.showQuickOpen(); });
                listed = dialog->items().size();
                dialog->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return ms;
            },
            [&] { return millisecondsOf([&] { walked = plainWalk(*window.editScene(), root); }); });
        std::printf("%s: showQuickOpen %.1f ms for %zu entries, plain walks %.1f ms for %zu (medians)\n", label.c_str(),
                    medianOf(times.ours), listed, medianOf(times.peer), walked);
        lines.push_back(std::move(times.line));
    }
    std::filesystem::remove_all(base);
    printRatioSummary(stdout, "quick open time / plain walk time per run (below 1: ours is faster):", lines);
    return 0;
}
