// What the viewport's frame loop costs on top of the frames it draws: frames of the
// viewport tests' one-colour scene through a VulkanViewport (vertical sync off, so
// the loop runs as fast as the renderer allows) against the same frames through
// Renderer::render called in a plain loop on a window of the same size (the peer).
//
// Needs an X display: xvfb-run -a bench_viewport_frames [frames] [runs]   (defaults 1000, 3)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QVulkanInstance>
#include <QWindow>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/render/PresentTarget.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RatioSummary.h"
#include "window/ViewportTestClient.h"

namespace {

using Clock = std::chrono::steady_clock;

using OneColourClient = orvane::app::test::ViewportTestClient;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds for `frames` presented frames of the running viewport.
double viewportFrames(orvane::app::VulkanViewport& viewport, int frames)
{
    int presented = 0;
    QEventLoop loop;
    const auto connection = QObject::connect(&viewport, &orvane::app::VulkanViewport::frameRendered, [&] {
        if (++presented == frames) {
            loop.quit();
        }
    });
    const auto start = Clock::now();
    loop.exec();
    const double elapsed = millisecondsSince(start);
    QObject::disconnect(connection);
    return elapsed;
}

// Milliseconds for `frames` frames rendered in a plain loop on the window's target.
double plainLoopFrames(orvane::render::Renderer& renderer, orvane::render::PresentTarget& target,
                       const OneColourClient& client, int frames)
{
    const VkExtent2D extent = target.size();
    const float aspect = static_cast<float>(extent.width) / static_cast<float>(extent.height);
    const auto start = Clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        renderer.render(target, *client.viewportScene(), client.viewportCamera(aspect), client.viewportSettings());
    }
    return millisecondsSince(start);
}

// Bounded by time, not by rounds: processEvents returns at once when nothing is
// pending, so rounds alone gave a slow X server only milliseconds.
bool waitExposed(QWindow& window)
{
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!window.isExposed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return window.isExposed();
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication application(argc, argv);

    orvane::app::AppOptions options;
    options.vsync = false;
    orvane::app::AppContext context(std::move(options));
    orvane::render::Renderer* renderer = context.renderer();
    if (renderer == nullptr) {
        std::fprintf(stderr, "no renderer: %s\n", context.rendererError().toStdString().c_str());
        return 1;
    }

    std::vector<orvane::bench::RatioLine> lines;
    for (const QSize size : {QSize(64, 48), QSize(256, 192)}) {
        OneColourClient client;
        orvane::app::VulkanViewport viewport(context, client);
        viewport.resize(size);
        viewport.show();
        QWindow plain;
        plain.setSurfaceType(QSurface::VulkanSurface);
        plain.setVulkanInstance(context.vulkanInstance());
        plain.resize(size);
        plain.show();
        if (!waitExposed(viewport) || !waitExposed(plain)) {
            std::fprintf(stderr, "the windows were never shown\n");
            return 1;
        }
        auto target = std::make_unique<orvane::render::PresentTarget>(
            *context.renderContext(), QVulkanInstance::surfaceForWindow(&plain),
            VkExtent2D{static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())},
            orvane::rhi::PresentPolicy::Uncapped);
        // Warm both paths: the swapchains, pipelines and caches exist before timing.
        viewportFrames(viewport, 20);
        plainLoopFrames(*renderer, *target, client, 20);

        const std::string label =
            std::to_string(frames) + " frames at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
        auto times = orvane::bench::timeInTurns(
            label, runs, [&] { return viewportFrames(viewport, frames); },
            [&] { return plainLoopFrames(*renderer, *target, client, frames); });
        for (std::size_t run = 0; run < times.ours.size(); ++run) {
            std::printf("%s run %zu: viewport %.2f ms/frame, plain loop %.2f ms/frame\n", label.c_str(), run + 1,
                        times.ours[run] / frames, times.peer[run] / frames);
        }
        lines.push_back(times.line);
        renderer->waitIdle();
        target.reset();
        viewport.hide();
    }
    orvane::bench::printRatioSummary(stdout, "Viewport frame loop against Renderer::render in a plain loop", lines);
    return 0;
}
