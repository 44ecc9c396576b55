#pragma once

// What a Vulkan viewport asks of its owner (the player window, the editor's viewport
// client). Every frame, in this order: viewportTick advances the owner's state, then
// viewportScene, viewportSettings and viewportCamera say what to draw. Between frames
// the viewport reports pointer, drop and key events and the pointer leaving; those
// have defaults that ignore them, so a client that only draws overrides the four frame operations.
//
// Pointer positions arrive as ndc: the position in logical pixels mapped to -1..1 on
// each axis, y running from -1 at the top edge to 1 at the bottom (viewportNdc). The
// viewport holds a reference to its client and never owns it; all calls come on the
// main thread.

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <Qt>

#include <glm/vec2.hpp>

#include <orvane/appcommon/Export.h>
#include <orvane/input/InputState.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Fwd.h>

namespace orvane::app {

class ORVANE_APPCOMMON_API ViewportClient {
public:
    virtual ~ViewportClient();

    // dt: seconds since the previous frame, clamped to 0..0.25. active: the viewport's
    // window is the active window.
    virtual void viewportTick(float dt, const InputState& input, bool active) = 0;
    // Null draws an empty scene.
    virtual const Scene* viewportScene() const = 0;
    // aspect: width over height of the image being drawn.
    virtual CameraView viewportCamera(float aspect) const = 0;
    virtual render::RenderSettings viewportSettings() const = 0;

    // A left click (press and release without dragging) that the press did not claim.
    virtual void viewportClicked(glm::vec2 ndc);
    // The left button went down; true claims the press.
    virtual bool viewportMousePressed(glm::vec2 ndc, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    virtual void viewportMouseMoved(glm::vec2 ndc, Qt::KeyboardModifiers modifiers);
    virtual void viewportMouseReleased(glm::vec2 ndc, Qt::MouseButton button);
    // Whether a drag of these URLs may drop here (as a copy).
    virtual bool viewportAcceptsDrop(const QList<QUrl>& urls);
    virtual void viewportDropped(const QList<QUrl>& urls, glm::vec2 ndc);
    // A key press that reached the viewport; true consumes it.
    virtual bool viewportKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The pointer left the viewport, or its window lost the focus, or the user left
    // the application: whatever follows the pointer (a hover) ends.
    virtual void viewportPointerLeft();
};

// The one mapping from a position in a viewport of `size` logical pixels to ndc:
// 2 * position / size - 1 per axis, computed in double, a side below 1 counted as 1.
ORVANE_APPCOMMON_API glm::vec2 viewportNdc(QPointF position, QSizeF size);

} // namespace orvane::app
