// Measures the editor window's saveScene on a level scene of 1,000, 10,000 and 100,000
// entities, in a shown window with the renderer (an X display), against
// SceneSerializer::save of the same scene to the same kind of file. A save in the
// editor also writes the descriptor and takes the project picture, a 640x360 capture
// of the scene through the renderer; the peer writes the scene file alone.
//
// Also prints where a save's time goes, its three parts timed apart in the same runs:
// the document (the scene's text), the file (that text written atomically) and the
// picture (the world transforms, the capture and the picture file).
//
// Needs an X display: xvfb-run -a bench_editor_save [runs per comparison, default 5]

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/FileSystem.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "LevelScene.h"
#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr VkExtent2D kPictureSize{640, 360};

// The picture part of a save: world transforms, the capture and the picture file.
double pictureMilliseconds(app::AppContext& app, Scene& scene, const Project& project, AssetLibrary& assets)
{
    return millisecondsOf([&] {
        scene.updateWorldTransforms();
        render::RenderSettings settings;
        settings.assets = &assets;
        settings.waitForAssets = true;
        const FlyCameraController camera;
        auto captured = app.renderer()->capture(
            scene, camera.view(float(kPictureSize.width) / float(kPictureSize.height)), kPictureSize, settings);
        if (!captured) {
            std::fprintf(stderr, "capture failed: %s\n", captured.error().message.c_str());
            return;
        }
        const QImage picture(captured->pixels.data(), int(captured->width), int(captured->height),
                             int(captured->width) * 4, QImage::Format_RGBA8888);
        (void)app::saveProjectPicture(project, picture);
    });
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    app::AppContext app{app::AppOptions{}};
    if (app.renderer() == nullptr) {
        std::fprintf(stderr, "no renderer: %s\n", app.rendererError().toStdString().c_str());
        return 1;
    }
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "orvane-bench-editor-save";

    std::vector<RatioLine> lines;
    for (const std::int64_t size : {1'000, 10'000, 100'000}) {
        std::filesystem::remove_all(base);
        auto project = Project::create(base / "Demo", "Demo", ProjectTemplate::Empty);
        if (!project) {
            std::fprintf(stderr, "cannot create the project: %s\n", project.error().message.c_str());
            return 1;
        }
        const Project shown = *project;
        const auto sceneFile = project->rootDir() / "Content" / "Scenes" / "Level.oscene";
        const auto peerFile = project->rootDir() / "Content" / "Scenes" / "Peer.oscene";
        if (!SceneSerializer::save(*levelScene(size), sceneFile)) {
            std::fprintf(stderr, "cannot write the scene\n");
            return 1;
        }
        editor::EditorWindow window(app, std::move(*project));
        window.resize(1280, 720);
        window.show();
        if (!window.openScene(QString::fromStdString(sceneFile.string()), false)) {
            return 1;
        }
        QApplication::processEvents();
        Scene& scene = *window.editScene();
        const std::string label = std::to_string(size) + " entities: saveScene / SceneSerializer::save";
        TurnTimes times = timeInTurns(
            label, runs, [&] { return millisecondsOf([&] { window.saveScene(); }); },
            [&] { return millisecondsOf([&] { (void)SceneSerializer::save(scene, peerFile); }); });

        AssetLibrary assets(shown.rootDir());
        std::vector<double> document;
        std::vector<double> file;
        std::vector<double> picture;
        for (int run = 0; run < runs; ++run) {
            std::string text;
            document.push_back(millisecondsOf([&] { text = SceneSerializer::toString(scene) + '\n'; }));
            file.push_back(millisecondsOf([&] { (void)fs::writeTextFileAtomic(peerFile, text); }));
            picture.push_back(pictureMilliseconds(app, scene, shown, assets));
        }
        std::printf("%lld entities: saveScene %.1f ms, SceneSerializer::save %.1f ms; a save's parts: document "
                    "%.1f ms, file %.1f ms, picture %.1f ms (medians)\n",
                    static_cast<long long>(size), medianOf(times.ours), medianOf(times.peer), medianOf(document),
                    medianOf(file), medianOf(picture));
        std::fflush(stdout);
        lines.push_back(std::move(times.line));
    }
    std::filesystem::remove_all(base);
    printRatioSummary(stdout, "editor save time / serializer save time per run (below 1: ours is faster):", lines);
    return 0;
}
