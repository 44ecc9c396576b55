#include "HeadlessRender.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PictureFiles.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/Log.h>
#include <orvane/project/Project.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/scene/CameraView.h>

#include "ExitCodes.h"
#include "HeadlessCategory.h"
#include "StandardOutput.h"

namespace orvane::app {
namespace {

render::RenderContextConfig headlessContextConfig(const AppOptions& options)
{
    render::RenderContextConfig config;
    config.validation = options.validation.value_or(false);
    config.device.index = options.gpu;
    // No window: neither surface extensions nor a GPU that can present are needed.
    config.device.requirePresent = false;
    return config;
}

int renderWithRenderer(const AppOptions& options, const Project& project, const Scene& scene)
{
    render::RenderContext context(headlessContextConfig(options));
    render::Renderer renderer(context);
    const auto start = std::chrono::steady_clock::now();

    AssetLibrary assets(project.rootDir());
    render::RenderSettings settings;
    settings.assets = &assets;
    // A single picture: every mesh, texture and the sky are loaded before it is drawn.
    settings.waitForAssets = true;

    const float aspect = static_cast<float>(options.width) / static_cast<float>(options.height);
    const CameraView camera = sceneCameraView(scene, aspect);
    const auto captureStart = std::chrono::steady_clock::now();
    auto captured = renderer.capture(scene, camera, VkExtent2D{options.width, options.height}, settings);
    if (!captured) {
        log::error(kHeadlessCategory, "render failed: {}", captured.error().message);
        return kExitFailure;
    }
    // The first frame of a process: its assets' loading and its pipelines' making
    // (quick when the pipeline and shader caches are warm) included.
    const std::chrono::duration<double, std::milli> captureTime = std::chrono::steady_clock::now() - captureStart;
    log::info(kHeadlessCategory, "frame captured in {:.1f} ms", captureTime.count());

    // Tightly packed rows, top row first: wrapped as they are, not copied.
    const QImage image(captured->pixels.data(), static_cast<int>(captured->width), static_cast<int>(captured->height),
                       static_cast<qsizetype>(captured->width) * 4, QImage::Format_RGBA8888);
    // Written whole or not at all, replacing a link at the output rather than
    // writing through it; the suffix picks the format.
    const std::filesystem::path output = toPath(QString::fromStdString(options.renderOutput));
    const QByteArray format = QFileInfo(QString::fromStdString(options.renderOutput)).suffix().toLatin1();
    // The output goes into a folder the user has; none is made on the way.
    if (std::error_code error;
        !output.parent_path().empty() && !std::filesystem::is_directory(output.parent_path(), error)) {
        log::error(kHeadlessCategory, "could not write '{}': no folder '{}'", options.renderOutput,
                   output.parent_path().string());
        return kExitFailure;
    }
    if (auto written = writePicture(output, image, format.constData()); !written) {
        log::error(kHeadlessCategory, "could not write '{}': {}", options.renderOutput, written.error().message);
        return kExitFailure;
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const render::FrameStats& stats = renderer.stats();
    printResult("Rendered '{}' ({}x{}) on {} in {:.1f} ms (GPU {:.3f} ms, {} draws, {} triangles) -> {}\n",
                project.name(), captured->width, captured->height, context.caps().name, elapsed.count(), stats.gpuMs,
                stats.draw.draws, stats.draw.triangles, options.renderOutput);
    return kExitSuccess;
}

} // namespace

int renderScene(const AppOptions& options, const Project& project, const Scene& scene)
{
    try {
        return renderWithRenderer(options, project, scene);
    } catch (const rhi::UnsupportedHardwareError& e) {
        log::error(kHeadlessCategory, "{}", e.what());
        return kExitUnsupportedHardware;
    } catch (const std::exception& e) {
        log::error(kHeadlessCategory, "renderer error: {}", e.what());
        return kExitFailure;
    }
}

} // namespace orvane::app
