// Measures the editor window's saveScene on a level scene, offscreen and so without a
// renderer (no project picture is taken), against SceneSerializer::save of the same
// scene to the same kind of file: what the window adds is the descriptor write, the
// clean mark and the status texts.
//
// Usage: bench_editor_save [runs per comparison, default 5]

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include <orvane/appcommon/AppContext.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "LevelScene.h"
#include "RatioSummary.h"
#include "WidgetBench.h"

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    app::AppContext app{app::AppOptions{}};
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "orvane-bench-editor-save";

    std::vector<RatioLine> lines;
    for (const std::int64_t size : {1'000, 10'000}) {
        std::filesystem::remove_all(base);
        auto project = Project::create(base / "Demo", "Demo", ProjectTemplate::Empty);
        if (!project) {
            std::fprintf(stderr, "cannot create the project: %s\n", project.error().message.c_str());
            return 1;
        }
        const auto sceneFile = project->rootDir() / "Content" / "Scenes" / "Level.oscene";
        const auto peerFile = project->rootDir() / "Content" / "Scenes" / "Peer.oscene";
        if (!SceneSerializer::save(*levelScene(size), sceneFile)) {
            std::fprintf(stderr, "cannot write the scene\n");
            return 1;
        }
        editor::EditorWindow window(app, std::move(*project));
        if (!window.openScene(QString::fromStdString(sceneFile.string()), false)) {
            return 1;
        }
        const std::string label = std::to_string(size) + " entities: saveScene / SceneSerializer::save";
        TurnTimes times = timeInTurns(
            label, runs, [&] { return millisecondsOf([&] { window.saveScene(); }); },
            [&] { return millisecondsOf([&] { (void)SceneSerializer::save(*window.editScene(), peerFile); }); });
        std::printf("%lld entities: saveScene %.1f ms, SceneSerializer::save %.1f ms (medians)\n",
                    static_cast<long long>(size), medianOf(times.ours), medianOf(times.peer));
        lines.push_back(std::move(times.line));
    }
    std::filesystem::remove_all(base);
    printRatioSummary(stdout, "editor save time / serializer save time per run (below 1: ours is faster):", lines);
    return 0;
}
