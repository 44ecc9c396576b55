// The stand-alone player's frames against the renderer's own captures of the same
// scene at the same size, on an X display: how much the game adds to drawing it.
//
// The scene is the level scene of 10,000 and 100,000 entities (meshes, a light in
// every ten), a camera, a floor and twelve crates falling onto it, so that physics
// moves a few bodies every step. Ours: the player window (1280x720, vertical sync
// off) presenting frames, each advancing the simulation by the frame's time (at most
// 8 fixed steps, all of them while frames are slow) and drawing the game. The peer:
// Renderer::capture of the player's scene through the player's camera and render
// settings at the size the player's viewport draws, in the same process. The two
// take turns, which side goes first alternating; each first runs untimed once.
//
// Goal: the player's frame at most 1.1 times a capture at 100,000 entities.
//
// Needs an X display: xvfb-run -a bench_player_frames [runs, default 5]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/player/PlayerWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/Renderer.h>
#include <orvane/runtime/GameSettings.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>

#include "LevelScene.h"
#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr int kCrates = 12;
constexpr int kFrameWaitMs = 600000;

// The level scene with a camera over its start, a floor and crates high above it.
std::unique_ptr<Scene> gameScene(std::int64_t entities)
{
    std::unique_ptr<Scene> scene = levelScene(entities - kCrates - 2);
    const Entity camera = scene->createEntity("Camera");
    scene->registry().emplace<CameraComponent>(camera);
    auto& view = scene->registry().get<TransformComponent>(camera);
    view.position = {-6.0f, 8.0f, 14.0f};
    view.rotation = {-25.0f, -20.0f, 0.0f};
    const Entity floor = scene->createEntity("Floor");
    scene->registry().get<TransformComponent>(floor).position = {0.0f, -0.5f, 0.0f};
    scene->registry().emplace<ColliderComponent>(floor).size = {200.0f, 1.0f, 200.0f};
    for (int i = 0; i < kCrates; ++i) {
        const Entity crate = scene->createEntity("Crate");
        scene->registry().get<TransformComponent>(crate).position = {float(i % 4) * 2.0f, 40.0f + float(i),
                                                                     float(i / 4) * 2.0f};
        scene->registry().emplace<ColliderComponent>(crate);
        scene->registry().emplace<RigidBodyComponent>(crate).motion = BodyMotion::Dynamic;
    }
    return scene;
}

// Milliseconds per frame over `frames` presented frames; negative when none came.
double playerFrames(app::PlayerWindow& player, int frames)
{
    int presented = 0;
    QEventLoop loop;
    const auto counted = QObject::connect(&player.viewport(), &app::VulkanViewport::frameRendered, &loop, [&] {
        if (++presented == frames) {
            loop.quit();
        }
    });
    QTimer::singleShot(kFrameWaitMs, &loop, &QEventLoop::quit);
    const double elapsed = millisecondsOf([&] { loop.exec(); });
    QObject::disconnect(counted);
    return presented == frames ? elapsed / frames : -1.0;
}

// Milliseconds per capture over `frames` captures of what the player draws.
double captures(app::AppContext& app, app::PlayerWindow& player, VkExtent2D size, int frames)
{
    const Scene& scene = *player.viewportScene();
    const float aspect = float(size.width) / float(size.height);
    return millisecondsOf([&] {
               for (int frame = 0; frame < frames; ++frame) {
                   (void)app.renderer()->capture(scene, player.viewportCamera(aspect), size, player.viewportSettings());
               }
           }) /
           frames;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "orvane-bench-player-frames";
    std::filesystem::remove_all(base);
    useBenchHome(QString::fromStdString(base.string()));
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    app::AppOptions options;
    options.vsync = false;
    app::AppContext app(std::move(options));
    if (app.renderer() == nullptr) {
        std::fprintf(stderr, "no renderer: %s\n", app.rendererError().toStdString().c_str());
        return 1;
    }

    std::vector<RatioLine> lines;
    for (const std::int64_t entities : {10'000, 100'000}) {
        const std::string name = "Game" + std::to_string(entities);
        auto project = Project::create(base / name, name, ProjectTemplate::Empty);
        if (!project) {
            std::fprintf(stderr, "cannot create the project: %s\n", project.error().message.c_str());
            return 1;
        }
        // The game's own settings: vertical sync off, so frames are not held back.
        GameSettings settings;
        settings.vsync = false;
        const std::filesystem::path saves =
            std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
            "OrvaneGames" / name;
        (void)settings.save(saves / "settings.json");

        app::PlayerWindow player(app, std::move(*project), gameScene(entities));
        player.show();
        const int frames = entities >= 100'000 ? 4 : 16;
        if (playerFrames(player, 2) < 0.0) {
            std::fprintf(stderr, "the player presented no frame\n");
            return 1;
        }
        const qreal ratio = player.viewport().devicePixelRatio();
        const VkExtent2D size{std::uint32_t(player.viewport().width() * ratio),
                              std::uint32_t(player.viewport().height() * ratio)};
        captures(app, player, size, 1);

        const std::string label = std::to_string(entities) + " entities at " + std::to_string(size.width) + "x" +
                                  std::to_string(size.height) + ": player frame / capture";
        TurnTimes times = timeInTurns(
            label, runs, [&] { return playerFrames(player, frames); },
            [&] { return captures(app, player, size, frames); });
        std::printf("%lld entities: player %.1f ms a frame, capture %.1f ms (medians of %d frames a run)\n",
                    static_cast<long long>(entities), medianOf(times.ours), medianOf(times.peer), frames);
        std::fflush(stdout);
        lines.push_back(std::move(times.line));
        app.renderer()->waitIdle();
    }
    std::filesystem::remove_all(base);
    printRatioSummary(stdout, "player frame time / capture time per run (below 1: ours is faster):", lines);
    return 0;
}
