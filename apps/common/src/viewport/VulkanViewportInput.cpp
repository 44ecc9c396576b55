// The viewport's input: Qt's events into the input state and the client's reports,
// engagement, right-button look, drops, and the application-wide filter that lets
// keys and container events reach the viewport.

#include <orvane/appcommon/VulkanViewport.h>

#include <cmath>
#include <string>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <orvane/appcommon/ViewportClient.h>
#include <orvane/core/Platform.h>

#include "viewport/QtInputMapping.h"
#include "viewport/WaylandPointerLock.h"

namespace orvane::app {
namespace {

constexpr double kDragDistance = 4.0;    // Manhattan, logical pixels
// Distance from the centre, in logical pixels, beyond which a look moves the pointer back.
constexpr double kRecentreDistance = 50.0;
constexpr double kWheelNotch = 120.0;

// Sum of both axes: 3 across and 2 down make 5, which is past the drag limit, while exactly 4 is
// still a click.
double manhattan(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

// Keys that filterWindowKey() withholds from the host window's widgets while the viewport is
// engaged, so that an arrow key, for instance, does not also move a list's selection.
bool isMovementKey(int key)
{
    switch (key) {
    case Qt::Key_W:
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Q:
    case Qt::Key_E:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// Widgets that take typed text: keys typed into them are theirs alone.
bool isTextField(const QWidget* widget)
{
    if (widget == nullptr) {
        return false;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        // A combo box that cannot be edited is no text field, so the viewport may still use the
        // keys while it has the focus.
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr;
}

// True only if the variable reads as the integer 1. Text without a number, or with one too large
// for an int, makes stoi throw, which counts as not requested.
bool passthroughRequested()
{
    const auto value = platform::environmentVariable("ORVANE_POINTER_PASSTHROUGH");
    if (!value) {
        return false;
    }
    try {
        return std::stoi(*value) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Takes one of the engagement flags by reference and clears it. Held input is released only if
// that ended the engagement: while another flag keeps engaged() true, the keys stay down.
void VulkanViewport::disengage(bool& flag)
{
    const bool before = engaged();
    flag = false;
    if (before && !engaged()) {
        inputState_.releaseAll();
    }
}

void VulkanViewport::setInputContainer(QWidget* container)
{
    inputContainer_ = container;
    // Reset first, so that a null or different container does not inherit the old one's mouse
    // forwarding.
    passthrough_ = false;
    if (container == nullptr) {
        return;
    }
    container->setAcceptDrops(true);
    // A pointer lock needs the container's motion; otherwise the mouse goes to the
    // container only when asked for.
    if (pointerLock_ || passthroughRequested()) {
        passthrough_ = true;
        // The native window stops taking the mouse, which then reaches the container, and
        // filterContainerEvent() feeds it back to the pointer methods. Mouse tracking is needed
        // for moves with no button held.
        setFlag(Qt::WindowTransparentForInput, true);
        container->setAttribute(Qt::WA_MouseTracking, true);
    }
}

void VulkanViewport::takeKeyboard()
{
    // Already ours: giving the container the widget focus now would activate the host
    // window (the toolkit hands a focused widget's window the keyboard), so the look
    // this press starts would end at the focus-out that follows.
    if (QGuiApplication::focusWindow() == this) {
        return;
    }
    requestActivate();
    // The container takes the widget focus from a panel at once; the toolkit clears it
    // again when this window gets the keyboard.
    if (inputContainer_) {
        inputContainer_->setFocus(Qt::MouseFocusReason);
    }
}

// Serves both the window's own mouse events and those forwarded from the container. The client is
// offered a left press before the input state sees it; if it claims the press, the button is not
// recorded as down.
void VulkanViewport::pointerDown(QPointF position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    takeKeyboard();
    // Stays set after the release, so the viewport remains engaged until a press in another window
    // clears it through eventFilter().
    pressed_ = true;
    emit pointerPressed();
    // Stored before a claimed press returns, so the next move's delta starts from here and not
    // from an older position.
    lastPointerPos_ = position;
    if (button == Qt::LeftButton) {
        pressPos_ = position;
        dragged_ = false;
        pressClaimed_ = client_.viewportMousePressed(viewportNdc(position, size()), button, modifiers);
        if (pressClaimed_) {
            return;
        }
    }
    if (const auto engine = engineButton(button)) {
        inputState_.setMouseButton(*engine, true);
    }
    if (button == Qt::RightButton) {
        looking_ = true;
        setLookCursor(true);
        if (pointerLock_) {
            pointerLock_->lock();
        }
    }
}

void VulkanViewport::pointerMoved(QPointF position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    client_.viewportMouseMoved(viewportNdc(position, size()), modifiers);
    // A locked pointer's motion comes from the lock, once per frame.
    if (!pointerLock_ || !pointerLock_->isActive()) {
        // Added to what the frame has gathered so far, since several moves can arrive between two
        // ticks.
        inputState_.addMouseDelta({static_cast<float>(position.x() - lastPointerPos_.x()),
                                   static_cast<float>(position.y() - lastPointerPos_.y())});
    }
    inputState_.setMousePosition({static_cast<float>(position.x()), static_cast<float>(position.y())});
    lastPointerPos_ = position;
    if ((buttons & Qt::LeftButton) && manhattan(position, pressPos_) > kDragDistance) {
        // Stays set until the next left press, so a pointer that returns to its starting point
        // does not turn the drag back into a click.
        dragged_ = true;
    }
    if (looking_ && canWarpPointer_) {
        const QPointF centre(width() / 2, height() / 2);
        // Keeps a long look from stopping at the screen's edge. In an 800 x 600 window the centre
        // is (400, 300): the pointer at (440, 305) is 45 away and stays, at (440, 315) it is 55
        // away and is moved back.
        if (manhattan(position, centre) > kRecentreDistance) {
            // The move event the jump causes then starts from the centre: no motion.
            QCursor::setPos(mapToGlobal(centre.toPoint()));
            lastPointerPos_ = centre;
        }
    }
}

// The button is recorded as up and the client is told of the release even when it had claimed the
// press. What a claim suppresses is the click, which also needs a pointer that did not drag.
void VulkanViewport::pointerUp(QPointF position, Qt::MouseButton button)
{
    if (const auto engine = engineButton(button)) {
        inputState_.setMouseButton(*engine, false);
    }
    const glm::vec2 ndc = viewportNdc(position, size());
    client_.viewportMouseReleased(ndc, button);
    if (button == Qt::LeftButton) {
        if (pressClaimed_) {
            pressClaimed_ = false;
        } else if (!dragged_ && width() >= 1 && height() >= 1) {
            client_.viewportClicked(ndc);
        }
        return;
    }
    if (button == Qt::RightButton) {
        stopLooking();
    }
}

// Can be called with no look in progress, as the focus and deactivation handlers do: the lock is
// given up in either case, but engagement and cursor change only if a look was on.
void VulkanViewport::stopLooking()
{
    if (pointerLock_) {
        pointerLock_->unlock();
    }
    if (looking_) {
        disengage(looking_);
        setLookCursor(false);
    }
}

// With the mouse passed through, the pointer is over the container and not this window, so both
// must change their cursor together.
void VulkanViewport::setLookCursor(bool hidden)
{
    if (hidden) {
        setCursor(Qt::BlankCursor);
    } else {
        unsetCursor();
    }
    if (inputContainer_) {
        if (hidden) {
            inputContainer_->setCursor(Qt::BlankCursor);
        } else {
            inputContainer_->unsetCursor();
        }
    }
}

void VulkanViewport::recordKey(const QKeyEvent& event, bool down)
{
    // A held key can repeat as pairs of release and press; recording them would make it seem let
    // go and pressed again.
    if (event.isAutoRepeat()) {
        return;
    }
    if (const auto key = engineKey(event.key())) {
        inputState_.setKey(*key, down);
    }
}

void VulkanViewport::mousePressEvent(QMouseEvent* event)
{
    pointerDown(event->position(), event->button(), event->modifiers());
}

void VulkanViewport::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(event->position(), event->buttons(), event->modifiers());
}

void VulkanViewport::mouseReleaseEvent(QMouseEvent* event)
{
    pointerUp(event->position(), event->button());
}

void VulkanViewport::wheelEvent(QWheelEvent* event)
{
    // One notch of 120 adds 1.0 and a fine step of 30 adds 0.25. Only vertical scrolling counts.
    inputState_.addScroll(static_cast<float>(event->angleDelta().y() / kWheelNotch));
}

// Returns true if the event must go no further. Presses and releases are still recorded, so flying
// works, but the client's viewportKeyPressed() is not asked.
bool VulkanViewport::holdKeyWhileLooking(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, the override stops the shortcut map: the key comes as a key press,
        // held below, and no action fires.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        recordKey(*static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        return true;
    default:
        return false;
    }
}

void VulkanViewport::keyPressEvent(QKeyEvent* event)
{
    recordKey(*event, true);
    // The client gets repeats too, unlike the input state. A key it does not claim goes on to
    // QWindow's default handling.
    if (!client_.viewportKeyPressed(event->key(), event->modifiers())) {
        QWindow::keyPressEvent(event);
    }
}

void VulkanViewport::keyReleaseEvent(QKeyEvent* event)
{
    recordKey(*event, false);
}

void VulkanViewport::focusOutEvent(QFocusEvent* event)
{
    // The release of a key held now would go to whichever window has the keyboard next, leaving
    // the key stuck down here.
    inputState_.releaseAll();
    stopLooking();
    client_.viewportPointerLeft();
    QWindow::focusOutEvent(event);
}

// Serves this window and the container alike. True means the event was dealt with, a refused drag
// included; false, as for data without URLs, leaves it to the usual handling.
bool VulkanViewport::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast fits both types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() == nullptr || !drag->mimeData()->hasUrls()) {
            return false;
        }
        if (client_.viewportAcceptsDrop(drag->mimeData()->urls())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls()) {
            return false;
        }
        client_.viewportDropped(drop->mimeData()->urls(), viewportNdc(drop->position(), size()));
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

// Positions are in the container's coordinates and are passed on unchanged, so the container has
// to cover the same area as the viewport. Drags are handled whether or not the mouse is passed
// through.
bool VulkanViewport::filterContainerEvent(QEvent* event)
{
    if (passthrough_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // A widget gets a double click in place of the second press; unless it counted as a press,
        // the release after it would have no partner.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pointerDown(mouse->position(), mouse->button(), mouse->modifiers());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pointerUp(mouse->position(), mouse->button());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pointerMoved(mouse->position(), mouse->buttons(), mouse->modifiers());
            return true;
        }
        case QEvent::Wheel:
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::Enter:
            hovered_ = true;
            // Only noted: the container still receives its own enter and leave events.
            return false;
        case QEvent::Leave:
            disengage(hovered_);
            client_.viewportPointerLeft();
            return false;
        default:
            break;
        }
    }
    return handleDrag(event);
}

// Handles a key sent to the host window while the viewport is engaged. Typing in a text field is
// left alone and not even recorded. Movement keys are withheld on press and release, while another
// key is withheld only if the client claims its press.
bool VulkanViewport::filterWindowKey(QKeyEvent* event)
{
    if (isTextField(QApplication::focusWidget())) {
        return false;
    }
    recordKey(*event, event->type() == QEvent::KeyPress);
    if (isMovementKey(event->key())) {
        return true;
    }
    return event->type() == QEvent::KeyPress && client_.viewportKeyPressed(event->key(), event->modifiers());
}

bool VulkanViewport::eventFilter(QObject* watched, QEvent* event)
{
    // Whichever object the key is for (this window, the host window, a widget).
    if (looking_ && flyKeysOnly_ && holdKeyWhileLooking(event)) {
        return true;
    }
    // The window's own events go on to event() and its handlers; treating them here as well would
    // count them twice.
    if (watched == this) {
        return false;
    }
    if (inputContainer_ && watched == inputContainer_.data()) {
        return filterContainerEvent(event);
    }
    switch (event->type()) {
    case QEvent::ApplicationDeactivate:
        // If the host window had the keyboard, this window gets no focus-out when the application
        // loses it, so the same three steps are done here.
        inputState_.releaseAll();
        stopLooking();
        client_.viewportPointerLeft();
        return false;
    case QEvent::MouseButtonPress:
        // A press in another window: the user turned elsewhere.
        if (watched->isWindowType() && watched != this) {
            disengage(pressed_);
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Keys of the top-level window this viewport is embedded in.
        const QWindow* top = this;
        while (top->parent() != nullptr) {
            top = top->parent();
        }
        // A key reaches the native window before the widget inside it, so matching the top window
        // alone records it once and can still keep it from that widget.
        if (top != this && watched == top && engaged()) {
            return filterWindowKey(static_cast<QKeyEvent*>(event));
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace orvane::app
