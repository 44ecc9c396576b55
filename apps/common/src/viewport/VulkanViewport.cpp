/*
 * Drives a Vulkan window from Qt's event loop: expose and update requests queue a single-shot
 * timer, whose callback ticks the client, renders its scene and queues the next frame. The present
 * target is made on demand in that callback and given back when the window is hidden, unexposed or
 * about to lose its native surface. One flag keeps a second frame from being queued while one is
 * pending, and another stops rendering after a failure. Captures go through the renderer without
 * the window's target and leave the failure flag alone when they throw.
 */
#include <orvane/appcommon/VulkanViewport.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QTimer>
#include <QVulkanInstance>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/GamepadReader.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/ViewportClient.h>
#include <orvane/core/Log.h>
#include <orvane/render/PresentTarget.h>
#include <orvane/render/Renderer.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>

#include "viewport/FramePacing.h"
#include "viewport/NativeBackground.h"
#include "viewport/WaylandPointerLock.h"

namespace orvane::app {
namespace {

// Upper limit of the step a tick is given: after a stall of 3 s the client is told 0.25 s, so its
// motion does not leap.
constexpr double kMaxFrameStepSeconds = 0.25;
constexpr qint64 kStatisticsIntervalMs = 1000;
constexpr int kPointerLockPollMs = 250;

// Logical size times the device pixel ratio, rounded: 801 at a ratio of 1.25 gives 1001. Each side
// is at least 1, because a swapchain cannot have an extent of zero.
VkExtent2D pixelExtentOf(const QWindow& window)
{
    const double ratio = window.devicePixelRatio();
    const auto side = [ratio](int logical) {
        return static_cast<std::uint32_t>(std::max(1.0, std::round(logical * ratio)));
    };
    return {side(window.width()), side(window.height())};
}

rhi::PresentPolicy policyFor(bool vsync)
{
    return vsync ? rhi::PresentPolicy::Vsync : rhi::PresentPolicy::Uncapped;
}

} // namespace

VulkanViewport::VulkanViewport(AppContext& context, ViewportClient& client)
    : context_(context),
      client_(client),
      emptyScene_(std::make_unique<Scene>("Empty")),
      gamepad_(std::make_unique<GamepadReader>()),
      vsync_(context.options().vsync.value_or(true))
{
    setSurfaceType(QSurface::VulkanSurface);
    // While the renderer is still pending the request for the instance is put off; hasFailed()
    // makes it later, at the latest when a frame is about to render.
    if (!context_.rendererPending()) {
        attachInstance();
    }
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // A Wayland client cannot place the pointer through QCursor, so the recentring done during a
    // look is for other platforms.
    canWarpPointer_ = !wayland;
    if (QCoreApplication::instance() != nullptr) {
        // Installed on the application rather than on one object, because eventFilter() needs the
        // keys of the host window and the events of the container widget.
        QCoreApplication::instance()->installEventFilter(this);
    }
    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            releaseTarget();
        }
    });
    if (wayland) {
        pointerLock_ = WaylandPointerLock::create();
    }
    if (pointerLock_) {
        // Motion gathered while nobody looks would jump the camera at the next look.
        connect(&pointerLockTimer_, &QTimer::timeout, this, [this] { pointerLock_->takeMotion(); });
        pointerLockTimer_.start(kPointerLockPollMs);
    }
    frameClock_.start();
    frameStart_.start();
}

VulkanViewport::~VulkanViewport()
{
    // The native window goes now, while this is still a viewport: QWindow's own
    // destructor would hide a shown window and announce it to the visibility handler
    // above, which would then run on an object already destroyed.
    destroy();
    // Covers a target that no surface event has released; if destroy() already led to a release,
    // this returns at once.
    releaseTarget();
}

// Asks for the instance once. The flag is set before the request, so a null result marks the
// viewport failed and is not tried again.
void VulkanViewport::attachInstance()
{
    if (instanceAsked_) {
        return;
    }
    instanceAsked_ = true;
    if (QVulkanInstance* instance = context_.vulkanInstance()) {
        setVulkanInstance(instance);
    } else {
        failed_ = true;
    }
}

// More than a getter: it first makes the instance request if that is still due, so the answer
// already includes its outcome.
bool VulkanViewport::hasFailed()
{
    attachInstance();
    return failed_;
}

// A live target changes its policy in place; without one the stored value is used when
// ensureTarget() makes the next.
void VulkanViewport::setVsync(bool enabled)
{
    vsync_ = enabled;
    if (target_) {
        target_->setPolicy(policyFor(enabled));
    }
}

// Renders the client's current scene at `size`, independent of the window's own size and exposure.
// A null image stands for every way this can fail, and an exception is logged without stopping the
// live frames.
QImage VulkanViewport::captureFrame(QSize size)
{
    render::Renderer* renderer = context_.renderer();
    if (renderer == nullptr || hasFailed() || size.isEmpty()) {
        return {};
    }
    try {
        const Scene* scene = client_.viewportScene();
        const float aspect = static_cast<float>(size.width()) / static_cast<float>(size.height());
        const render::RenderSettings settings = client_.viewportSettings();
        const CameraView camera = client_.viewportCamera(aspect);
        auto captured = renderer->capture(
            scene != nullptr ? *scene : *emptyScene_, camera,
            {static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())}, settings);
        if (!captured) {
            return {};
        }
        QImage image(static_cast<int>(captured->width), static_cast<int>(captured->height), QImage::Format_RGBA8888);
        // Source rows are packed at 4 bytes a pixel, so 640 pixels take 2560 bytes. scanLine()
        // finds each destination row by the image's own stride.
        const std::size_t rowBytes = std::size_t{captured->width} * 4;
        for (int y = 0; y < image.height(); ++y) {
            std::copy_n(captured->pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes, image.scanLine(y));
        }
        return image;
    } catch (const std::exception& error) {
        log::error("Viewport", "capture failed: {}", error.what());
        return {};
    }
}

bool VulkanViewport::event(QEvent* event)
{
    switch (event->type()) {
    // An update request takes the same path as every other trigger, so it merges with a frame that
    // is already pending.
    case QEvent::UpdateRequest:
        scheduleNextFrame();
        return true;
    case QEvent::Enter:
        hovered_ = true;
        break;
    case QEvent::Leave:
        disengage(hovered_);
        client_.viewportPointerLeft();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (handleDrag(event)) {
            return true;
        }
        break;
    case QEvent::PlatformSurface:
        switch (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceCreated:
            // The first frame can take seconds on a CPU renderer; until then the
            // window is the theme's background, not what the screen held there.
            setNativeBackground(*this, theme::colour::kWindow);
            break;
        // The swapchain has to go before the surface it presents to, and Qt destroys the native
        // surface once this event has been handled.
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            releaseTarget();
            break;
        }
        break;
    default:
        break;
    }
    return QWindow::event(event);
}

void VulkanViewport::exposeEvent(QExposeEvent* /*event*/)
{
    const bool exposed = isExposed();
    log::debug("Viewport", "expose: {}", exposed ? "visible" : "hidden - rendering paused");
    if (exposed) {
        scheduleNextFrame();
    } else {
        releaseTarget();
    }
}

// False has two meanings: after fail() rendering is over, but without a surface failed_ stays
// clear and renderFrame() tries again.
bool VulkanViewport::ensureTarget()
{
    if (target_) {
        return true;
    }
    render::Renderer* renderer = context_.renderer();
    if (renderer == nullptr) {
        fail(context_.rendererError());
        return false;
    }
    const VkSurfaceKHR surface = QVulkanInstance::surfaceForWindow(this);
    if (surface == VK_NULL_HANDLE) {
        return false; // the native window does not exist yet
    }
    try {
        target_ = std::make_unique<render::PresentTarget>(*context_.renderContext(), surface, pixelExtentOf(*this),
                                                          policyFor(vsync_));
        ++swapchainsCreated_;
        return true;
    } catch (const std::exception& error) {
        fail(QStringLiteral("Cannot create swapchain: %1").arg(QString::fromUtf8(error.what())));
        return false;
    }
}

// The GPU may still be working with the swapchain's images, so the target is destroyed only after
// a wait. If the wait throws, the error is logged and the target goes anyway; the destructor calls
// this too, so the exception must not leave.
void VulkanViewport::releaseTarget()
{
    if (!target_) {
        return;
    }
    if (render::Renderer* renderer = context_.renderer()) {
        try {
            renderer->waitIdle();
        } catch (const std::exception& error) {
            log::error("Viewport", "waitIdle failed while releasing swapchain: {}", error.what());
        }
    }
    target_.reset();
}

void VulkanViewport::renderFrame()
{
    // Hiding releases the target at once, but the server's unexpose arrives later: a
    // frame queued in between must not make a new swapchain for a hidden window.
    if (hasFailed() || !isVisible() || !isExposed()) {
        return;
    }
    if (!ensureTarget()) {
        if (!failed_) {
            // No frame ran, so nothing else would queue the next attempt.
            scheduleNextFrame();
        }
        return;
    }
    // Restarted before the tick, so that the time the client and the renderer take is subtracted
    // from the refresh period when the next frame is scheduled.
    frameStart_.restart();
    // The client's code and the renderer may throw; either stops this viewport for
    // good instead of unwinding through the event loop.
    const Scene* scene = nullptr;
    try {
        scene = &updateClient();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Frame update failed: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    // A client that closed or hid the window in its tick has given the swapchain back.
    if (!target_) {
        return;
    }
    try {
        presentFrame(*scene);
    } catch (const rhi::DeviceLostError& error) {
        fail(QStringLiteral("The GPU device was lost (driver reset or hang). Rendering is stopped; save your work "
                            "and restart Orvane.\n\n%1")
                 .arg(QString::fromUtf8(error.what())));
    } catch (const std::exception& error) {
        fail(QStringLiteral("Rendering failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

// Pointer and gamepad input must be in inputState_ before the tick reads it, and endFrame() must
// follow the tick. The scene is asked for last, since the tick may have replaced it; a null one
// becomes the empty scene, so the result always refers to something.
const Scene& VulkanViewport::updateClient()
{
    const double step = std::clamp(static_cast<double>(frameClock_.nsecsElapsed()) * 1e-9, 0.0, kMaxFrameStepSeconds);
    lastFrameIntervalMs_ = step * 1000.0;
    frameClock_.restart();
    if (pointerLock_) {
        // Taken even when nobody is looking, which discards that motion instead of saving it for
        // the next look.
        const glm::vec2 motion = pointerLock_->takeMotion();
        if (looking_ && motion != glm::vec2{0.0f}) {
            inputState_.addMouseDelta(motion);
        }
    }
    gamepad_->poll(inputState_);
    client_.viewportTick(static_cast<float>(step), inputState_, isActive());
    inputState_.endFrame();
    const Scene* scene = client_.viewportScene();
    return scene != nullptr ? *scene : *emptyScene_;
}

// Resizing and the camera's aspect use the same pixel extent, so the picture is not stretched.
// Skipped and lost frames also reach the scheduling at the end; otherwise the loop would stop with
// them.
void VulkanViewport::presentFrame(const Scene& scene)
{
    const VkExtent2D extent = pixelExtentOf(*this);
    const float aspect = static_cast<float>(extent.width) / static_cast<float>(extent.height);
    target_->resize(extent);
    render::Renderer* renderer = context_.renderer();
    const render::RenderSettings settings = client_.viewportSettings();
    const CameraView camera = client_.viewportCamera(aspect);
    const render::FrameResult result = renderer->render(*target_, scene, camera, settings);
    if (result == render::FrameResult::SurfaceLost) {
        // surfaceLost_ still holds the previous frame's result here, so a run of losses is warned
        // about once. Updating it before this test would silence the warning altogether.
        if (!surfaceLost_) {
            log::warn("Viewport", "surface lost - recreating");
        }
        // Without a target, the next frame's ensureTarget() builds a new one from the window's
        // surface.
        releaseTarget();
    }
    surfaceLost_ = result == render::FrameResult::SurfaceLost;
    countFrame(result == render::FrameResult::Rendered);
    if (result == render::FrameResult::Rendered) {
        emit frameRendered();
    }
    scheduleNextFrame();
}

// Counts towards a report made by the first frame that comes a second or more after the last one.
// The rate uses the real interval: 90 frames in 1500 ms are 60.0 frames/s.
void VulkanViewport::countFrame(bool presented)
{
    if (!statsClock_.isValid()) {
        statsClock_.start();
    }
    ++(presented ? presentedFrames_ : skippedFrames_);
    const qint64 elapsed = statsClock_.elapsed();
    if (elapsed >= kStatisticsIntervalMs) {
        log::debug("Viewport", "{:.1f} frames/s presented, {} skipped (no swapchain image ready) in {:.1f} s",
                   presentedFrames_ * 1000.0 / static_cast<double>(elapsed), skippedFrames_,
                   static_cast<double>(elapsed) / 1000.0);
        presentedFrames_ = 0;
        skippedFrames_ = 0;
        statsClock_.restart();
    }
}

void VulkanViewport::scheduleNextFrame()
{
    if (framePending_ || failed_) {
        return;
    }
    framePending_ = true;
    FramePacing pacing;
    pacing.vsync = vsync_;
    pacing.haveTarget = target_ != nullptr;
    pacing.presentBlocks = target_ && target_->swapchain().presentBlocks();
    pacing.surfaceLost = surfaceLost_;
    // Without a screen the rate is 0, which frameDelayMs() treats as unknown and replaces with its
    // fallback.
    pacing.refreshRate = screen() != nullptr ? screen()->refreshRate() : 0.0;
    pacing.elapsedNs = frameStart_.nsecsElapsed();
    // Even a delay of 0 goes through the event loop, so input is handled between frames. With
    // `this` as context, the callback is dropped if the viewport is destroyed first.
    QTimer::singleShot(frameDelayMs(pacing), Qt::PreciseTimer, this, [this] {
        // Cleared before rendering, because renderFrame() queues its successor through the same
        // flag.
        framePending_ = false;
        renderFrame();
    });
}

// Reports the first failure only. The flag is set before the signal, so a slot that calls back
// into the viewport finds rendering already stopped.
void VulkanViewport::fail(const QString& message)
{
    if (failed_) {
        return;
    }
    failed_ = true;
    log::error("Viewport", "{}", message.toStdString());
    emit renderFailed(message);
}

} // namespace orvane::app
