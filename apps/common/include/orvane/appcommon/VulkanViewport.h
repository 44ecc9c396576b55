#pragma once

// A native window (QWindow on a Vulkan surface) that shows one ViewportClient's scene
// through the application context's shared renderer, at the screen's pace. Each
// frame it measures the time step (clamped to 0..0.25 s), polls the game controller,
// lets the client advance with this window's input, asks for the scene, settings and camera, and presents.
// The next frame is queued on the main event loop: at once when present waits for
// the display (or vertical sync is off), else after the rest of one refresh period.
//
// Failure is final: without the context's Vulkan objects the viewport is failed from
// construction (silently; AppContext::rendererError() says why); a failure while
// running (swapchain creation, rendering, a lost device, an exception from the
// client) is logged on "Viewport" and announced once with renderFailed, and no frame
// follows. A hidden or unexposed window draws nothing and gives its swapchain back.
// A lost surface is recreated; while it stays lost the warning is logged once and
// the retry waits a refresh period.
//
// Main thread only; the context must outlive the viewport, the client too.

#include <cstdint>
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWindow>

#include <orvane/appcommon/Export.h>
#include <orvane/input/InputState.h>
#include <orvane/render/Fwd.h>
#include <orvane/scene/Fwd.h>

namespace orvane::app {

class AppContext;
class GamepadReader;
class ViewportClient;

class ORVANE_APPCOMMON_API VulkanViewport : public QWindow {
    Q_OBJECT
public:
    VulkanViewport(AppContext& context, ViewportClient& client);
    ~VulkanViewport() override;

    // Wait for the vertical blank (true) or present as fast as possible; an existing
    // swapchain takes the new policy when it is next recreated.
    void setVsync(bool enabled);
    bool hasFailed() const { return failed_; }
    // The last frame's time step in milliseconds (0..250); 0 before the first frame.
    double frameIntervalMs() const { return lastFrameIntervalMs_; }
    const InputState& input() const { return inputState_; }
    // The client's scene rendered off-screen at `size` pixels (the client is not
    // ticked, the window's swapchain not touched). Null for an empty size, a failed
    // viewport, no renderer, or a failed capture.
    QImage captureFrame(QSize size);

signals:
    // One frame was presented.
    void frameRendered();
    // The running viewport stopped for good; emitted once.
    void renderFailed(const QString& message);

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    bool ensureTarget();
    void releaseTarget();
    void renderFrame();
    // The client's step and the scene it wants drawn: steps that run the client's code.
    const Scene& updateClient();
    void presentFrame(const Scene& scene);
    void countFrame(bool presented);
    void scheduleNextFrame();
    void fail(const QString& message);

    AppContext& context_;
    ViewportClient& client_;
    std::unique_ptr<render::PresentTarget> target_;
    std::unique_ptr<Scene> emptyScene_;
    InputState inputState_;
    std::unique_ptr<GamepadReader> gamepad_;
    QElapsedTimer frameClock_;
    QElapsedTimer frameStart_;
    bool failed_ = false;
    bool vsync_ = true;
    bool framePending_ = false;
    bool surfaceLost_ = false; // the last frame lost its surface; its warning is out
    double lastFrameIntervalMs_ = 0.0;
    QElapsedTimer statsClock_;
    std::int32_t presentedFrames_ = 0;
    std::int32_t skippedFrames_ = 0;
};

} // namespace orvane::app
