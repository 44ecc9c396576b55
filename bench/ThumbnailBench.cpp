// Measures the thumbnail cache, offscreen:
//   - image previews: N PNG images of 1024 × 1024 asked for at once until pending()
//     is 0 (read scaled on the pool, encoded and written as cache files), against the
//     same scaled reads started on QThreadPool directly and handed back to the main
//     thread; goal at most 1.5 times;
//   - material previews: N materials through the cache with a renderer built on
//     Renderer::capture (128 × 128, warm), against bare captures of the same scenes;
//     goal at most 1.2 times. Left out when no Vulkan device can be made.
//
// Usage: bench_thumbnails [runs per comparison, default 5]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>

#include <glm/ext/matrix_transform.hpp>

#include <orvane/appcommon/PathText.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/assets/MeshPrimitive.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kImageCounts[] = {100, 500};
constexpr int kMaterialCounts[] = {4, 16};
// Sizes the material captures only. poolImages carries its own 128, so a change here leaves the
// image comparison as it was.
constexpr std::uint32_t kSide = 128;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes `count` files with the same pixels, so each read costs about the same, and returns their
// paths in the order written.
QStringList writeImages(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QImage image(1024, 1024, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // All three channels depend on the low eight bits of x and y, so the pattern repeats
            // every 256 pixels both ways. Pixel (5, 3) gets red 5, green 3 and blue 5 ^ 3 = 6.
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
    }
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << folder + QStringLiteral("/image%1.png").arg(i);
        image.save(paths.back());
    }
    return paths;
}

// Times one cold pass. The saved thumbnails are deleted and a new cache is built before the clock
// starts, so a run can't reuse files from the one before, and the deletion isn't charged to it.
double cacheImages(const QString& root, const QStringList& paths)
{
    QDir(root + "/Saved/Thumbnails").removeRecursively();
    editor::ThumbnailCache cache(root);
    const Clock::time_point start = Clock::now();
    for (const QString& path : paths) {
        cache.icon(QFileInfo(path));
    }
    // The program never enters exec(), so events queued to this thread are delivered only while
    // this loop runs.
    while (cache.pending() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return millisecondsSince(start);
}

// The peer of cacheImages: one pool task per path, with each result posted back to the calling
// thread. The tasks hold `receiver` and `done` by reference, so the function has to stay in its
// wait loop until the results have arrived.
double poolImages(const QStringList& paths)
{
    QObject receiver;
    int done = 0;
    const Clock::time_point start = Clock::now();
    for (const QString& path : paths) {
        QThreadPool::globalInstance()->start([&receiver, &done, path] {
            QImageReader reader(path);
            // The scaled size has to be set before read() to take effect. 1024 x 1024 becomes 128
            // x 128, and a 2:1 image would become 128 x 64. A reader that can't tell the size
            // reads at full size.
            const QSize size = reader.size();
            if (size.isValid()) {
                reader.setScaledSize(size.scaled(128, 128, Qt::KeepAspectRatio));
            }
            QImage image = reader.read();
            // The queued call runs on the thread `receiver` lives in, which is the one waiting
            // below, so `done` is changed and read on one thread and needs no atomic.
            QMetaObject::invokeMethod(
                &receiver, [&done, image = std::move(image)] { done += image.isNull() ? 0 : 1; }, Qt::QueuedConnection);
        });
    }
    while (done < paths.size()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return millisecondsSince(start);
}

// What the editor draws for a material: a sphere wearing it under a sun.
struct MaterialStage {
    // Not owned: the context must outlive the stage, so main creates it before the loop that
    // builds the stages.
    render::RenderContext& context;
    render::Renderer renderer;
    AssetLibrary assets;

    MaterialStage(render::RenderContext& c, const QString& root) : context(c), renderer(c), assets(app::toPath(root)) {}

    // `material` is a path relative to the root given to the constructor, such as Content/m0.omat.
    // The scene is built anew on every call, a cost both sides of the comparison pay. A failed
    // capture gives an image without pixels, which preview tests for.
    render::CapturedImage capture(const std::string& material)
    {
        Scene scene("Preview");
        const Entity sphere = scene.createEntity("Preview");
        auto& mesh = scene.registry().emplace<MeshRendererComponent>(sphere);
        mesh.mesh = MeshPrimitive::Sphere;
        mesh.material = material;
        const Entity sun = scene.createEntity("Sun");
        scene.registry().emplace<LightComponent>(sun);
        scene.registry().get<TransformComponent>(sun).rotation = glm::vec3(-40.0f, 30.0f, 0.0f);
        // Has to follow the rotation set above, so that the sun's world transform includes it.
        scene.updateWorldTransforms();
        render::RenderSettings settings;
        settings.assets = &assets;
        settings.waitForAssets = true;
        // The camera sits 2.4 units along +z without rotation, looking at the sphere at the
        // origin. The last argument, the aspect ratio, is 1 because the target is square.
        const CameraView camera =
            makeCameraView(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.4f)), 40.0f, 0.05f, 1.0f);
        auto captured = renderer.capture(scene, camera, {kSide, kSide}, settings);
        return captured ? std::move(*captured) : render::CapturedImage{};
    }
    QImage preview(const QString& root, const QString& path)
    {
        render::CapturedImage captured = capture(QDir(root).relativeFilePath(path).toStdString());
        if (captured.pixels.empty()) {
            return {};
        }
        // This QImage only points at the captured pixels, with rows of 128 * 4 = 512 bytes. copy()
        // gives the result its own memory before `captured` is destroyed.
        return QImage(captured.pixels.data(), int(captured.width), int(captured.height), int(captured.width) * 4,
                      QImage::Format_RGBA8888)
            .copy();
    }
};

// Colour repeats every 4 files and roughness every 5, so the first 20 materials all differ. For i
// = 6, red and blue are both 0.5 and roughness is 0.2.
QStringList writeMaterials(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        MaterialAsset material;
        material.baseColor = {float(i % 4) / 4.0f, 0.5f, 1.0f - float(i % 4) / 4.0f};
        material.roughness = float(i % 5) / 5.0f;
        paths << folder + QStringLiteral("/m%1.omat").arg(i);
        (void)saveMaterial(material, app::toPath(paths.back()));
    }
    return paths;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    // Comes before the QApplication, whose constructor loads the platform plugin.
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    QTemporaryDir base;
    std::vector<RatioLine> lines;

    for (const int count : kImageCounts) {
        // Each count gets its own root, so no two comparisons share a Saved/Thumbnails folder. The
        // source files are written once, untimed, and read again in every run.
        const QString root = base.path() + QStringLiteral("/Images%1").arg(count);
        const QStringList paths = writeImages(root + "/Content", count);
        TurnTimes times = timeInTurns(
            std::to_string(count) + " PNG images of 1024x1024", runs, [&] { return cacheImages(root, paths); },
            [&] { return poolImages(paths); });
        std::printf("%d images: cache median %.1f ms, bare pool median %.1f ms\n", count, medianOf(times.ours),
                    medianOf(times.peer));
        lines.push_back(std::move(times.line));
    }

    // The image results are already in `lines`, so an exception here costs only the material lines
    // not yet added; the summary is still printed.
    try {
        render::RenderContextConfig config;
        config.device.requirePresent = false;
        render::RenderContext context(config);
        for (const int count : kMaterialCounts) {
            const QString root = base.path() + QStringLiteral("/Materials%1").arg(count);
            const QStringList paths = writeMaterials(root + "/Content", count);
            MaterialStage stage(context, root);
            stage.preview(root, paths.front()); // warm: pipelines and the sky
            const auto throughCache = [&] {
                QDir(root + "/Saved/Thumbnails").removeRecursively();
                editor::ThumbnailCache cache(root);
                cache.setRenderer([&](const QString& path) { return stage.preview(root, path); });
                const Clock::time_point start = Clock::now();
                for (const QString& path : paths) {
                    cache.icon(QFileInfo(path));
                }
                cache.processAll();
                return millisecondsSince(start);
            };
            // Calls capture, not preview, so the copy into a QImage counts as part of the cache
            // side's overhead.
            const auto bare = [&] {
                const Clock::time_point start = Clock::now();
                for (const QString& path : paths) {
                    stage.capture(QDir(root).relativeFilePath(path).toStdString());
                }
                return millisecondsSince(start);
            };
            TurnTimes times = timeInTurns(std::to_string(count) + " material previews", runs, throughCache, bare);
            std::printf("%d materials: cache median %.1f ms, bare capture median %.1f ms\n", count,
                        medianOf(times.ours), medianOf(times.peer));
            lines.push_back(std::move(times.line));
            // Lets the GPU finish before the stage, and the renderer in it, is destroyed at the
            // end of this pass.
            stage.renderer.waitIdle();
        }
    } catch (const std::exception& e) {
        std::printf("material previews left out: %s\n", e.what());
    }

    // The goals appear only in the heading: the exit code is 0 whatever the ratios are.
    printRatioSummary(stdout, "Thumbnail cache against the bare work (goals: images <= 1.5, materials <= 1.2)", lines);
    return 0;
}
