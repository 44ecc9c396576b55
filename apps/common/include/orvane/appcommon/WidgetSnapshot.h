#pragma once

// Pictures of widget trees that embed Vulkan viewports. Qt renders widgets into an
// image, but a viewport is a native window Qt cannot see: its area comes out empty.
// The widget that embeds a viewport (its window container) is tagged with it, and a
// snapshot paints, over each visible tagged container, a frame the viewport renders
// off-screen for the occasion (VulkanViewport::captureFrame). A container whose
// viewport has failed keeps the area Qt rendered.
//
// GUI thread only.

#include <QImage>

#include <orvane/appcommon/Export.h>

class QWidget;

namespace orvane::app {

class VulkanViewport;

// Tags `container` as showing `viewport` (the dynamic property "orvaneViewport");
// tagging again keeps the last viewport.
ORVANE_APPCOMMON_API void registerViewportContainer(QWidget* container, VulkanViewport* viewport);

// The widget tree rendered by Qt, with each tagged visible container's area replaced
// by its viewport's live frame, at the widget's device pixel ratio.
ORVANE_APPCOMMON_API QImage snapshotWidget(QWidget* widget);

} // namespace orvane::app
