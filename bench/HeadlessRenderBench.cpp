// The README's render command timed as a whole process against the same capture
// in-process on a render context that is already up: the gap between the two is
// what a headless render pays to start (instance, device, pipelines, scene and
// asset loading) before its one frame.
//
// bench_headless_render [runs] [width] [height]   (defaults 5, 1280, 720)

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/project/Project.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "RatioSummary.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the editor headless with its state and settings in the scratch folder; false
// when it fails, with its output shown.
bool runEditor(const QString& editor, const QStringList& arguments, const std::filesystem::path& scratch)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(scratch.string());
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_STATE_HOME", home + "/state");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(editor, QStringList{"--headless"} + arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed:\n%s\n", qPrintable(editor), qPrintable(arguments.join(' ')),
            process.readAll().constData());
        return false;
    }
    return true;
}

int run(int runs, std::uint32_t width, std::uint32_t height)
{
    const QString editor = QStringLiteral(ORVANE_EDITOR_EXE);
    const std::filesystem::path scratch
        = std::filesystem::temp_directory_path() / ("orvane-bench-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const std::filesystem::path projectDir = scratch / "Demo";
    const QString project = QString::fromStdString(projectDir.string());
    const QString output = QString::fromStdString((scratch / "demo.png").string());
    if (!runEditor(editor, {"--create", project, "--template", "showcase"}, scratch)) {
        return 1;
    }

    // The in-process side: the same project, scene, camera and settings as the
    // command, on a context and renderer made once and warmed by one frame.
    orvane::Result<orvane::Project> loaded = orvane::Project::load(projectDir);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
        return 1;
    }
    auto scene = orvane::SceneSerializer::load(loaded->defaultScenePath());
    if (!scene) {
        std::fprintf(stderr, "%s\n", scene.error().message.c_str());
        return 1;
    }
    orvane::render::RenderContextConfig config;
    config.device.requirePresent = false;
    orvane::render::RenderContext context(config);
    orvane::render::Renderer renderer(context);
    orvane::AssetLibrary assets(loaded->rootDir());
    orvane::render::RenderSettings settings;
    settings.assets = &assets;
    settings.waitForAssets = true;
    const orvane::CameraView camera
        = orvane::sceneCameraView(**scene, static_cast<float>(width) / static_cast<float>(height));
    const auto capture = [&] { return renderer.capture(**scene, camera, VkExtent2D{width, height}, settings); };
    if (!capture()) {
        std::fprintf(stderr, "the warm-up capture failed\n");
        return 1;
    }

    const QStringList renderArguments{"--project", project, "--render", output, "--width",
        QString::number(width), "--height", QString::number(height)};
    std::vector<double> commandMs;
    std::vector<double> captureMs;
    std::vector<double> ratios;
    std::printf("%ux%u on %s, %d runs (ms)\n%5s %12s %12s %12s\n", width, height, context.caps().name.c_str(), runs,
        "run", "command", "capture", "start-up");
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point commandStart = Clock::now();
        if (!runEditor(editor, renderArguments, scratch)) {
            return 1;
        }
        const double command = millisecondsSince(commandStart);
        const Clock::time_point captureStart = Clock::now();
        if (!capture()) {
            std::fprintf(stderr, "capture failed\n");
            return 1;
        }
        const double inProcess = millisecondsSince(captureStart);
        commandMs.push_back(command);
        captureMs.push_back(inProcess);
        ratios.push_back(command / inProcess);
        std::printf("%5d %12.1f %12.1f %12.1f\n", i + 1, command, inProcess, command - inProcess);
    }
    std::filesystem::remove_all(scratch);

    const double commandMedian = orvane::bench::medianOf(commandMs);
    const double captureMedian = orvane::bench::medianOf(captureMs);
    std::printf("\nmedian: command %.1f ms, in-process capture %.1f ms, start-up %.1f ms\n", commandMedian,
        captureMedian, commandMedian - captureMedian);
    orvane::bench::printRatioSummary(stdout, "the render command / capture on a ready context (min, median)",
        {{"whole command", ratios}});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto width = static_cast<std::uint32_t>(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1280);
    const auto height = static_cast<std::uint32_t>(argc > 3 ? std::max(1, std::atoi(argv[3])) : 720);
    try {
        return run(runs, width, height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
