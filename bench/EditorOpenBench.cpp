// Measures opening the editor window on an X display: from constructing the window
// over the showcase template's project to the first frame its viewport presents, the
// window at 1280x720, against a headless capture of the same scene at the size its
// viewport got inside that window (measured on the untimed first opening), in the
// same process (the scene loaded from its file with a fresh asset library, drawn from
// the scene camera's pose, what is loaded drawn as the viewport's first frame does).
// Both sides run once untimed first, so each is timed warm.
//
// Second line: a project whose scene holds one entity with a 50 MB name, opened in the
// window to its first frame, against what the headless --validate does with it
// (loading the project and its default scene). Goal: at most 3 times.
//
// Needs an X display: xvfb-run -a bench_editor_open [runs, default 5]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr int kFrameWaitMs = 120000;
constexpr std::size_t kLongNameBytes = 50'000'000;
constexpr VkExtent2D kSize{1280, 720};

app::VulkanViewport* findViewport()
{
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (auto* viewport = qobject_cast<app::VulkanViewport*>(window)) {
            return viewport;
        }
    }
    return nullptr;
}

// Construction to the first presented frame; negative when the viewport failed.
// `viewportSize` receives the pixels the viewport drew.
double openToFirstFrame(app::AppContext& app, const std::filesystem::path& root, VkExtent2D& viewportSize)
{
    const auto start = std::chrono::steady_clock::now();
    auto project = Project::load(root);
    if (!project) {
        return -1.0;
    }
    auto window = std::make_unique<editor::EditorWindow>(app, std::move(*project));
    app::VulkanViewport* viewport = findViewport();
    if (viewport == nullptr || viewport->hasFailed()) {
        return -1.0;
    }
    QEventLoop loop;
    bool presented = false;
    QObject::connect(viewport, &app::VulkanViewport::frameRendered, &loop, [&] {
        presented = true;
        loop.quit();
    });
    QObject::connect(viewport, &app::VulkanViewport::renderFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kFrameWaitMs, &loop, &QEventLoop::quit);
    window->resize(int(kSize.width), int(kSize.height));
    window->show();
    loop.exec();
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const qreal ratio = viewport->devicePixelRatio();
    viewportSize = {std::uint32_t(viewport->width() * ratio), std::uint32_t(viewport->height() * ratio)};
    window.reset();
    app.renderer()->waitIdle();
    return presented ? elapsed : -1.0;
}

// Loading the scene and capturing it from its camera's pose; negative on failure.
double loadAndCapture(app::AppContext& app, const std::filesystem::path& root, const std::filesystem::path& file,
                      VkExtent2D size)
{
    return millisecondsOf([&] {
        auto scene = SceneSerializer::load(file);
        if (!scene) {
            return;
        }
        AssetLibrary assets(root);
        (*scene)->updateWorldTransforms();
        FlyCameraController fly;
        if (const Entity camera = (*scene)->primaryCamera(); !isNull(camera)) {
            fly.setPosition(glm::vec3((*scene)->worldMatrix(camera)[3]));
            if (const auto* transform = (*scene)->registry().tryGet<TransformComponent>(camera)) {
                fly.setRotation(transform->rotation.y, transform->rotation.x);
            }
        }
        render::RenderSettings settings;
        settings.assets = &assets;
        const float aspect = float(size.width) / float(size.height);
        (void)app.renderer()->capture(**scene, fly.view(aspect), size, settings);
    });
}

// The headless --validate's work: the project, then its default scene; negative on failure.
double validate(const std::filesystem::path& root)
{
    bool loaded = false;
    const double elapsed = millisecondsOf([&] {
        auto project = Project::load(root);
        loaded = project && SceneSerializer::load(project->defaultScenePath()).has_value();
    });
    return loaded ? elapsed : -1.0;
}

// An empty project whose default scene gains one entity named by kLongNameBytes letters.
std::optional<std::filesystem::path> longNameProject(const std::filesystem::path& base)
{
    auto project = Project::create(base / "LongName", "LongName", ProjectTemplate::Empty);
    if (!project) {
        return std::nullopt;
    }
    auto scene = SceneSerializer::load(project->defaultScenePath());
    if (!scene) {
        return std::nullopt;
    }
    (*scene)->createEntity(std::string(kLongNameBytes, 'N'));
    if (!SceneSerializer::save(**scene, project->defaultScenePath())) {
        return std::nullopt;
    }
    return project->rootDir();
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
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "orvane-bench-editor-open";
    std::filesystem::remove_all(base);
    auto project = Project::create(base / "Showcase", "Showcase", ProjectTemplate::Showcase);
    if (!project) {
        std::fprintf(stderr, "cannot create the project: %s\n", project.error().message.c_str());
        return 1;
    }
    const std::filesystem::path root = project->rootDir();
    const std::filesystem::path sceneFile = project->defaultScenePath();

    // Warm both sides: shaders, pipelines and the first asset loads. The capture draws
    // as many pixels as the window's viewport does, not the whole window's.
    VkExtent2D viewportSize{};
    if (openToFirstFrame(app, root, viewportSize) < 0.0 || viewportSize.width == 0 || viewportSize.height == 0 ||
        loadAndCapture(app, root, sceneFile, viewportSize) < 0.0) {
        std::fprintf(stderr, "the editor window presented no frame\n");
        return 1;
    }
    std::printf("window %ux%u, viewport and capture %ux%u\n", kSize.width, kSize.height, viewportSize.width,
                viewportSize.height);
    VkExtent2D shown{};
    TurnTimes times = timeInTurns(
        "showcase in a 1280x720 window: open to first frame / load and capture at the viewport's size", runs,
        [&] { return openToFirstFrame(app, root, shown); },
        [&] { return loadAndCapture(app, root, sceneFile, viewportSize); });
    std::printf("window open to first frame %.0f ms, load and capture %.0f ms (medians)\n", medianOf(times.ours),
                medianOf(times.peer));

    const std::optional<std::filesystem::path> longName = longNameProject(base);
    if (!longName || openToFirstFrame(app, *longName, shown) < 0.0 || validate(*longName) < 0.0) {
        std::fprintf(stderr, "the project with a long entity name did not open\n");
        return 1;
    }
    TurnTimes named = timeInTurns(
        "a 50 MB entity name: open to first frame / load as --validate", runs,
        [&] { return openToFirstFrame(app, *longName, shown); }, [&] { return validate(*longName); });
    std::printf("50 MB entity name: window open to first frame %.0f ms, --validate load %.0f ms (medians)\n",
                medianOf(named.ours), medianOf(named.peer));
    std::filesystem::remove_all(base);
    printRatioSummary(stdout,
                      "editor open time / headless time per run (below 1: ours is faster):", {times.line, named.line});
    return 0;
}
