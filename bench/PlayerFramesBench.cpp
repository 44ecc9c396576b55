// The stand-alone player's frames against the renderer's own captures of the same
// scene at the same size, on an X display: how much the game adds to drawing it.
//
// The scene is the level scene of 10,000 and 100,000 entities (meshes, a light in
// every ten), a camera, a floor and twelve crates falling onto it, so that physics
// moves a few bodies every step. Ours: the player window (1280x720, vertical sync
// off) presenting frames, each advancing the simulation by the frame's time (at most
// 8 fixed steps, all of them while frames are slow) and drawing the game. The peer:
// Renderer::capture of the player's scene through the player's camera and render
// settings at the size the player's viewport draws, in the same process.
//
// A third side measures apart what the window system costs: a bare viewport of the
// same size drawing the same scene, camera and settings with no game in it. Its
// frames pay what the player's pay for presenting (taking a swapchain image and
// presenting it, which a software device does by copying the image to the X server)
// and nothing of the game, so the bare viewport over the capture is the cost of
// presenting and the player over the bare viewport the game's own share. Only one
// of the two windows is shown at a time, and a window just shown draws its first
// frame untimed. The three sides run back to back in every run, the first of them
// turning from run to run; each first runs untimed once. Besides the clock, each
// side's main-thread CPU per frame is printed: other programs on a loaded machine do
// not stretch it, so the player's over the bare viewport's shows the game's work.
//
// Goal: the player's frame at most 1.1 times a capture at 100,000 entities.
//
// Needs an X display: xvfb-run -a bench_player_frames [runs, default 5]

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ViewportClient.h>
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
#include "ThreadCpuTime.h"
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

// The player's scene through its camera and settings, with nothing ticking.
class BareClient final : public app::ViewportClient {
public:
    explicit BareClient(const app::PlayerWindow& player) : player_(player) {}
    void viewportTick(float /*dt*/, const InputState& /*input*/, bool /*active*/) override {}
    const Scene* viewportScene() const override { return player_.viewportScene(); }
    CameraView viewportCamera(float aspect) const override { return player_.viewportCamera(aspect); }
    render::RenderSettings viewportSettings() const override { return player_.viewportSettings(); }

private:
    const app::PlayerWindow& player_;
};

// One side's time per frame: on the clock, and of the main thread's CPU (which other
// programs on a loaded machine do not stretch). Negative on the clock when the
// frames did not come.
struct FrameTime {
    double wallMs = -1.0;
    double mainThreadMs = 0.0;
};

template <typename Work>
FrameTime frameTimeOf(int frames, Work&& work)
{
    const double cpuStart = threadCpuSeconds();
    const double elapsed = millisecondsOf(work);
    return {elapsed / frames, (threadCpuSeconds() - cpuStart) * 1000.0 / frames};
}

// `frames` presented frames.
FrameTime viewportFrames(app::VulkanViewport& viewport, int frames)
{
    int presented = 0;
    QEventLoop loop;
    const auto counted = QObject::connect(&viewport, &app::VulkanViewport::frameRendered, &loop, [&] {
        if (++presented == frames) {
            loop.quit();
        }
    });
    QTimer::singleShot(kFrameWaitMs, &loop, &QEventLoop::quit);
    const FrameTime time = frameTimeOf(frames, [&] { loop.exec(); });
    QObject::disconnect(counted);
    return presented == frames ? time : FrameTime{};
}

// Frames of `shown` while `hidden` draws nothing; a window just shown makes its
// swapchain in a first frame that is not timed.
FrameTime windowFrames(app::VulkanViewport& shown, app::VulkanViewport& hidden, int frames)
{
    hidden.setVisible(false);
    if (!shown.isVisible()) {
        shown.setVisible(true);
        if (viewportFrames(shown, 1).wallMs < 0.0) {
            return {};
        }
    }
    return viewportFrames(shown, frames);
}

// `frames` captures of what the player draws.
FrameTime captures(app::AppContext& app, app::PlayerWindow& player, VkExtent2D size, int frames)
{
    const Scene& scene = *player.viewportScene();
    const float aspect = float(size.width) / float(size.height);
    return frameTimeOf(frames, [&] {
        for (int frame = 0; frame < frames; ++frame) {
            (void)app.renderer()->capture(scene, player.viewportCamera(aspect), size, player.viewportSettings());
        }
    });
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
        if (viewportFrames(player.viewport(), 2).wallMs < 0.0) {
            std::fprintf(stderr, "the player presented no frame\n");
            return 1;
        }
        BareClient bareClient(player);
        app::VulkanViewport bare(app, bareClient);
        bare.resize(player.viewport().size());
        const qreal ratio = player.viewport().devicePixelRatio();
        const VkExtent2D size{std::uint32_t(player.viewport().width() * ratio),
                              std::uint32_t(player.viewport().height() * ratio)};
        captures(app, player, size, 1);

        const std::string prefix = std::to_string(entities) + " entities at " + std::to_string(size.width) + "x" +
                                   std::to_string(size.height) + ": ";
        // The three sides back to back in every run, the one that goes first turning
        // from run to run, so each ratio is taken under one load.
        const std::array<std::function<FrameTime()>, 3> sides{
            [&] { return windowFrames(player.viewport(), bare, frames); },
            [&] { return windowFrames(bare, player.viewport(), frames); },
            [&] { return captures(app, player, size, frames); }};
        std::array<std::vector<FrameTime>, 3> times;
        for (int run = 0; run < runs; ++run) {
            for (std::size_t turn = 0; turn < sides.size(); ++turn) {
                const std::size_t side = (std::size_t(run) + turn) % sides.size();
                times[side].push_back(sides[side]());
            }
        }
        const auto ratios = [&](std::string label, std::size_t ours, std::size_t peer) {
            RatioLine line{prefix + std::move(label), {}};
            for (int run = 0; run < runs; ++run) {
                line.ratios.push_back(times[ours][std::size_t(run)].wallMs / times[peer][std::size_t(run)].wallMs);
            }
            lines.push_back(std::move(line));
        };
        ratios("player frame / capture", 0, 2);
        ratios("bare viewport frame / capture (presenting)", 1, 2);
        ratios("player frame / bare viewport frame (the game)", 0, 1);
        const auto median = [&](std::size_t side, double FrameTime::*field) {
            std::vector<double> values;
            for (const FrameTime& time : times[side]) {
                values.push_back(time.*field);
            }
            return medianOf(std::move(values));
        };
        std::printf("%lld entities, medians of %d frames a run: player %.1f ms a frame (main thread %.1f ms), bare "
                    "viewport %.1f ms (%.1f), capture %.1f ms (%.1f)\n",
                    static_cast<long long>(entities), frames, median(0, &FrameTime::wallMs),
                    median(0, &FrameTime::mainThreadMs), median(1, &FrameTime::wallMs),
                    median(1, &FrameTime::mainThreadMs), median(2, &FrameTime::wallMs),
                    median(2, &FrameTime::mainThreadMs));
        std::fflush(stdout);
        bare.setVisible(false);
        app.renderer()->waitIdle();
    }
    std::filesystem::remove_all(base);
    printRatioSummary(stdout, "frame time over frame time per run (below 1: the first is faster):", lines);
    return 0;
}
