/*
 * Gives the optional client callbacks their defaults: notifications do nothing, and questions
 * about a press, drop or key answer false, which leaves the event to the viewport.
 */
#include <orvane/appcommon/ViewportClient.h>

#include <algorithm>

namespace orvane::app {

ViewportClient::~ViewportClient() = default;

void ViewportClient::viewportClicked(glm::vec2 /*ndc*/) {}

bool ViewportClient::viewportMousePressed(glm::vec2 /*ndc*/, Qt::MouseButton /*button*/,
                                          Qt::KeyboardModifiers /*modifiers*/)
{
    return false;
}

void ViewportClient::viewportMouseMoved(glm::vec2 /*ndc*/, Qt::KeyboardModifiers /*modifiers*/) {}

void ViewportClient::viewportMouseReleased(glm::vec2 /*ndc*/, Qt::MouseButton /*button*/) {}

bool ViewportClient::viewportAcceptsDrop(const QList<QUrl>& /*urls*/)
{
    return false;
}

void ViewportClient::viewportDropped(const QList<QUrl>& /*urls*/, glm::vec2 /*ndc*/) {}

bool ViewportClient::viewportKeyPressed(int /*key*/, Qt::KeyboardModifiers /*modifiers*/)
{
    return false;
}

void ViewportClient::viewportPointerLeft() {}

// Maps logical pixels to -1..1 with y growing downwards: in an 800 x 600 window (400, 150) gives
// (0, -0.5). Sizes below 1 count as 1, so an empty window causes no division by zero.
glm::vec2 viewportNdc(QPointF position, QSizeF size)
{
    const double width = std::max(size.width(), 1.0);
    const double height = std::max(size.height(), 1.0);
    return {static_cast<float>(2.0 * position.x() / width - 1.0),
            static_cast<float>(2.0 * position.y() / height - 1.0)};
}

} // namespace orvane::app
