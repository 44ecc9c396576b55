#pragma once

// A native window (QWindow on a Vulkan surface) that shows one ViewportClient's scene
// through the application context's shared renderer, at the screen's pace. Each
// frame it measures the time step (clamped to 0..0.25 s), polls the game controller,
// lets the client advance with this window's input, asks for the scene, settings and camera, and presents.
// The next frame is queued on the main event loop: at once when present waits for
// the display (or vertical sync is off), else after the rest of one refresh period.
//
// Failure is final: without the context's Vulkan objects the viewport is failed from
// construction (silently; AppContext::rendererError() says why). While the context
// still makes them on a worker (AppContext::prepareRenderer), construction does not
// wait: the viewport takes Qt's wrapper, or its failure, where it first needs them
// (hasFailed, a frame, a capture), so its owner builds the widgets around it
// meanwhile and asks hasFailed() before the window is shown. A failure while
// running (swapchain creation, rendering, a lost device, an exception from the
// client) is logged on "Viewport" and announced once with renderFailed, and no frame
// follows. A hidden or unexposed window draws nothing and gives its swapchain back.
// A lost surface is recreated; while it stays lost the warning is logged once and
// the retry waits a refresh period. Where no frame has been drawn yet (before the
// first, in what a resize uncovers) the window shows the theme's window colour.
//
// Input: keys, mouse buttons, pointer motion and wheel go into input() for the
// client's tick; presses, moves, releases, clicks (a left press and release within
// 4 pixels), drops and key presses are reported to the client. A press gives the
// viewport the keyboard, wherever it was. The viewport holds the user's attention
// (is engaged) while the pointer is over it, a button was pressed in it and nothing
// else was pressed since, or the right button steers the camera (pointer hidden and
// kept near the centre); when that ends, every held key and button is released. While engaged and embedded in a widget window, keys reach
// it even when another widget has the focus, except for text fields; the movement
// keys are then kept from that widget. With setFlyKeysOnlyWhileLooking, keys only fly
// while the right button steers the camera: they go into input() and nowhere else (no
// shortcut of any window, no widget, not the client's key report). The client hears
// when the pointer leaves, the window loses the focus or the application is left.
//
// Main thread only; the context must outlive the viewport, the client too.

#include <cstdint>
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <orvane/appcommon/Export.h>
#include <orvane/input/InputState.h>
#include <orvane/render/Fwd.h>
#include <orvane/scene/Fwd.h>

class QWidget;

namespace orvane::app {

class AppContext;
class GamepadReader;
class ViewportClient;
class WaylandPointerLock;

class ORVANE_APPCOMMON_API VulkanViewport : public QWindow {
    Q_OBJECT
public:
    VulkanViewport(AppContext& context, ViewportClient& client);
    ~VulkanViewport() override;

    // Wait for the vertical blank (true) or present as fast as possible; an existing
    // swapchain takes the new policy when it is next recreated.
    void setVsync(bool enabled);
    // Waits for the context's GPU objects when they are still being made.
    bool hasFailed();
    // The last frame's time step in milliseconds (0..250); 0 before the first frame.
    double frameIntervalMs() const { return lastFrameIntervalMs_; }
    const InputState& input() const { return inputState_; }
    // How many swapchains this viewport has made: one more after each release (the
    // window hidden or unexposed, its surface lost or destroyed) and the next frame.
    int swapchainsCreated() const { return swapchainsCreated_; }
    // The widget that embeds this window (its window container): it accepts drops for
    // the viewport, takes the widget focus when a press in the viewport brings the
    // keyboard from elsewhere, and with ORVANE_POINTER_PASSTHROUGH=1 the mouse goes to
    // it and reaches the viewport through it.
    void setInputContainer(QWidget* container);
    // While the right button steers the camera, every key only goes into input()
    // (off at construction: a game may want its keys then).
    void setFlyKeysOnlyWhileLooking(bool on) { flyKeysOnly_ = on; }
    // The client's scene rendered off-screen at `size` pixels (the client is not
    // ticked, the window's swapchain not touched). Null for an empty size, a failed
    // viewport, no renderer, or a failed capture.
    QImage captureFrame(QSize size);

signals:
    // One frame was presented.
    void frameRendered();
    // The running viewport stopped for good; emitted once.
    void renderFailed(const QString& message);
    // A mouse button went down in the viewport (before the client hears of it).
    void pointerPressed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Asks the context for Qt's wrapper of its Vulkan instance, once: attached to the
    // window when there is one, otherwise the viewport has failed, silently.
    void attachInstance();
    bool ensureTarget();
    void releaseTarget();
    void renderFrame();
    // The client's step and the scene it wants drawn: steps that run the client's code.
    const Scene& updateClient();
    void presentFrame(const Scene& scene);
    void countFrame(bool presented);
    void scheduleNextFrame();
    void fail(const QString& message);

    // Input (VulkanViewportInput.cpp).
    void pointerDown(QPointF position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void pointerMoved(QPointF position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void pointerUp(QPointF position, Qt::MouseButton button);
    void recordKey(const QKeyEvent& event, bool down);
    // A press gives this window the keyboard (and its container the widget focus)
    // unless it has it already.
    void takeKeyboard();
    // Drag enter, move and drop carrying URLs; false for anything else.
    bool handleDrag(QEvent* event);
    bool filterContainerEvent(QEvent* event);
    bool filterWindowKey(QKeyEvent* event);
    // While looking with fly keys only: a shortcut check or key of any object is kept
    // (a key recorded in the input state); true when the event was one.
    bool holdKeyWhileLooking(QEvent* event);
    bool engaged() const { return hovered_ || pressed_ || looking_; }
    // Clears one of the engagement flags; releases everything when that ends engagement.
    void disengage(bool& flag);
    void stopLooking();
    void setLookCursor(bool hidden);

    AppContext& context_;
    ViewportClient& client_;
    std::unique_ptr<render::PresentTarget> target_;
    std::unique_ptr<Scene> emptyScene_;
    std::unique_ptr<WaylandPointerLock> pointerLock_; // empty unless the platform offers one
    QTimer pointerLockTimer_;
    InputState inputState_;
    std::unique_ptr<GamepadReader> gamepad_;
    QElapsedTimer frameClock_;
    QElapsedTimer frameStart_;
    int swapchainsCreated_ = 0;
    bool instanceAsked_ = false;
    bool failed_ = false;
    bool vsync_ = true;
    bool framePending_ = false;
    bool surfaceLost_ = false; // the last frame lost its surface; its warning is out
    QPointer<QWidget> inputContainer_;
    bool passthrough_ = false; // the mouse reaches the viewport through the container
    QPointF lastPointerPos_;
    QPointF pressPos_;
    bool dragged_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    bool pressClaimed_ = false;
    bool looking_ = false;
    bool flyKeysOnly_ = false;
    bool canWarpPointer_ = true;
    double lastFrameIntervalMs_ = 0.0;
    QElapsedTimer statsClock_;
    std::int32_t presentedFrames_ = 0;
    std::int32_t skippedFrames_ = 0;
};

} // namespace orvane::app
