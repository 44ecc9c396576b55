// Measures play mode in the editor window, offscreen, on the level scene with the
// hierarchy and inspector docked (the window's own layout, one entity selected):
//   - Play then Stop against the floor of that work: a copy of the same scene through
//     SceneSerializer::clone and a Simulation made on it and destroyed.
// Everything the window stores (settings, recent projects) goes to a temporary folder.
//
// Usage: bench_play_mode [runs per comparison, default 5]

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include <orvane/appcommon/AppContext.h>
#include <orvane/core/Logger.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "LevelScene.h"
#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr std::int64_t kPlaySizes[] = {1'000, 10'000};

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
    const int runs = runsArgument(argc, argv, 5);
    Logger::instance().setMinLevel(LogLevel::Warn);

    app::AppContext context{app::AppOptions{}};
    std::vector<RatioLine> lines;
    for (const std::int64_t size : kPlaySizes) {
        const std::string entities = std::to_string(size) + " entities";
        const std::filesystem::path folder = home.path().toStdString() + "/Game" + std::to_string(size);
        auto project = Project::create(folder, "Game", ProjectTemplate::Empty);
        if (!project) {
            std::fprintf(stderr, "%s\n", project.error().message.c_str());
            return 1;
        }
        const auto level = levelScene(size);
        const std::filesystem::path file = folder / "Scenes" / "Level.oscene";
        if (auto saved = SceneSerializer::save(*level, file); !saved) {
            std::fprintf(stderr, "%s\n", saved.error().message.c_str());
            return 1;
        }
        editor::EditorWindow window(context, std::move(*project));
        if (!window.openScene(QString::fromStdString(file.string()), false)) {
            return 1;
        }
        window.context().select(Uuid(5));
        const Scene& scene = *window.editScene();

        TurnTimes play = timeInTurns(
            entities + ": play and stop / clone and simulation", runs,
            [&] {
                return millisecondsOf([&] {
                    window.play();
                    window.stop();
                });
            },
            [&] {
                return millisecondsOf([&] {
                    auto copy = SceneSerializer::clone(scene);
                    Simulation simulation(**copy, 1.0 / 60.0);
                });
            });
        std::printf("%s: play and stop %.1f ms (clone and simulation %.1f ms) (medians)\n", entities.c_str(),
                    medianOf(play.ours), medianOf(play.peer));
        lines.push_back(std::move(play.line));
    }
    printRatioSummary(stdout, "play mode time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}
