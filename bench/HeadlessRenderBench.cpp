// The README's render command against the same capture in-process on a render
// context that is already up and warm (its pipelines made, its assets loaded).
// Every run starts from an empty cache folder (XDG_CACHE_HOME) and renders twice:
// the first run finds no cache, the second finds the pipeline cache the first one
// saved and, unless MESA_SHADER_CACHE_DISABLE is set, Mesa's own shader cache. Both
// ways are measured. From each command's log comes its first capture's time (assets
// and pipelines included); the rest of the command is its start-up and exit.
//
// The warm in-process capture reuses its renderer's shadow pages and loaded assets, so
// a second reference does the command's whole first capture on the warm context: a
// new renderer and asset library, their first capture timed. Against it, what is
// left is what a new process pays that a running one does not (the caches' part).
//
// Prints per run the command and first-capture times of the cold and the warm run,
// the warm in-process capture and the new renderer's first; the summary gives, for
// each way, the second run's first capture against each reference, one comparison
// per line.
//
// bench_headless_render [runs] [width] [height]   (defaults 5, 1280, 720)

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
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
#include <optional>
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

// One command's times: the whole process and its first capture, from its log.
struct CommandTimes {
    double commandMs = 0.0;
    double captureMs = 0.0;
};

// Runs the editor headless with its state, settings and caches in the scratch
// folder; nothing when it fails, with its output shown.
std::optional<CommandTimes> runEditor(const QString& editor, const QStringList& arguments,
                                      const std::filesystem::path& scratch, const std::filesystem::path& cache,
                                      bool mesaCache)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(scratch.string());
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_STATE_HOME", home + "/state");
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
    if (mesaCache) {
        environment.remove("MESA_SHADER_CACHE_DISABLE");
    } else {
        environment.insert("MESA_SHADER_CACHE_DISABLE", "true");
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const Clock::time_point start = Clock::now();
    process.start(editor, QStringList{"--headless", "--log-level", "info"} + arguments);
    const bool finished = process.waitForFinished(600000);
    CommandTimes times{millisecondsSince(start), 0.0};
    const QString output = QString::fromUtf8(process.readAll());
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed:\n%s\n", qPrintable(editor), qPrintable(arguments.join(' ')),
                     qPrintable(output));
        return std::nullopt;
    }
    static const QRegularExpression captured(QStringLiteral("frame captured in ([0-9.]+) ms"));
    if (const QRegularExpressionMatch match = captured.match(output); match.hasMatch()) {
        times.captureMs = match.captured(1).toDouble();
    }
    return times;
}

int run(int runs, std::uint32_t width, std::uint32_t height)
{
    const QString editor = QStringLiteral(ORVANE_EDITOR_EXE);
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("orvane-bench-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const std::filesystem::path projectDir = scratch / "Demo";
    const QString project = QString::fromStdString(projectDir.string());
    const QString output = QString::fromStdString((scratch / "demo.png").string());
    if (!runEditor(editor, {"--create", project, "--template", "showcase"}, scratch, scratch / "cache-create", true)) {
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
    config.cacheDir = scratch / "cache-in-process";
    orvane::render::RenderContext context(config);
    orvane::render::Renderer renderer(context);
    orvane::AssetLibrary assets(loaded->rootDir());
    orvane::render::RenderSettings settings;
    settings.assets = &assets;
    settings.waitForAssets = true;
    const orvane::CameraView camera =
        orvane::sceneCameraView(**scene, static_cast<float>(width) / static_cast<float>(height));
    // Milliseconds one capture by `with` takes.
    const auto timedCapture = [&](orvane::render::Renderer& with, const orvane::render::RenderSettings& settingsToUse) {
        const Clock::time_point start = Clock::now();
        if (!with.capture(**scene, camera, VkExtent2D{width, height}, settingsToUse)) {
            std::fprintf(stderr, "capture failed\n");
            std::exit(1);
        }
        return millisecondsSince(start);
    };
    const auto capture = [&] { return timedCapture(renderer, settings); };
    capture();
    // The command's first capture on the warm context: a renderer and assets of its
    // own, so the shadow pages, the loading and the pipelines are all done afresh,
    // with the driver and the process already warm.
    const auto freshCapture = [&] {
        orvane::render::Renderer fresh(context);
        orvane::AssetLibrary freshAssets(loaded->rootDir());
        orvane::render::RenderSettings freshSettings = settings;
        freshSettings.assets = &freshAssets;
        return timedCapture(fresh, freshSettings);
    };
    freshCapture();

    const QStringList renderArguments{"--project", project,
                                      "--render",  output,
                                      "--width",   QString::number(width),
                                      "--height",  QString::number(height)};
    std::printf("%ux%u on %s, %d runs (ms; first capture = the command's own, assets and pipelines included)\n", width,
                height, context.caps().name.c_str(), runs);
    std::vector<orvane::bench::RatioLine> lines;
    int cacheFolder = 0;
    for (const bool mesaCache : {true, false}) {
        std::printf("\n%s\n%4s %14s %14s %14s %14s %12s %12s %12s\n",
                    mesaCache ? "Mesa's shader cache on" : "MESA_SHADER_CACHE_DISABLE=true", "run", "cold command",
                    "cold capture", "warm command", "warm capture", "in-process", "new renderer", "start-up");
        const std::string way = mesaCache ? "with" : "without";
        orvane::bench::RatioLine line{way + " Mesa's cache: second run's first capture / warm capture", {}};
        orvane::bench::RatioLine freshLine{
            way + " Mesa's cache: second run's first capture / a new renderer's first on the warm context", {}};
        std::vector<double> warmCommands;
        std::vector<double> warmCaptures;
        std::vector<double> coldCaptures;
        for (int i = 0; i < runs; ++i) {
            const std::filesystem::path cache = scratch / ("cache-" + std::to_string(cacheFolder++));
            double inProcess = 0.0;
            double fresh = 0.0;
            if (i % 2 == 1) {
                inProcess = capture();
                fresh = freshCapture();
            }
            const auto cold = runEditor(editor, renderArguments, scratch, cache, mesaCache);
            const auto warm = cold ? runEditor(editor, renderArguments, scratch, cache, mesaCache) : std::nullopt;
            if (!warm) {
                return 1;
            }
            if (i % 2 == 0) {
                inProcess = capture();
                fresh = freshCapture();
            }
            std::filesystem::remove_all(cache);
            line.ratios.push_back(warm->captureMs / inProcess);
            freshLine.ratios.push_back(warm->captureMs / fresh);
            warmCommands.push_back(warm->commandMs);
            warmCaptures.push_back(warm->captureMs);
            coldCaptures.push_back(cold->captureMs);
            std::printf("%4d %14.1f %14.1f %14.1f %14.1f %12.1f %12.1f %12.1f\n", i + 1, cold->commandMs,
                        cold->captureMs, warm->commandMs, warm->captureMs, inProcess, fresh,
                        warm->commandMs - warm->captureMs);
        }
        using orvane::bench::medianOf;
        std::printf("median: cold first capture %.1f ms, warm first capture %.1f ms, warm command %.1f ms, "
                    "start-up and exit %.1f ms\n",
                    medianOf(coldCaptures), medianOf(warmCaptures), medianOf(warmCommands),
                    medianOf(warmCommands) - medianOf(warmCaptures));
        lines.push_back(std::move(line));
        lines.push_back(std::move(freshLine));
    }
    std::filesystem::remove_all(scratch);
    orvane::bench::printRatioSummary(stdout, "first capture of a new process / capture on a warm context", lines);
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
