#pragma once

// The tools family's panels as the window's panel table makes them; their classes stay
// private to the panels. The console shows the process-wide log through `bridge`; the
// profiler takes each frame `frames` renders and reads the renderer's statistics
// through `stats` (empty, or returning null, when there are none); the device line
// comes once the render context is there (showProfilerDevice). The window owns both
// through their docks. Nothing fails. Main thread only.

#include <functional>

#include <orvane/panels/Export.h>
#include <orvane/render/Fwd.h>

class QWidget;

namespace orvane::app {
class LogBridge;
class VulkanViewport;
}// namespace orvane::app

namespace orvane::editor {

ORVANE_PANELS_API QWidget* makeConsolePanel(app::LogBridge& bridge);
ORVANE_PANELS_API QWidget* makeProfilerPanel(app::VulkanViewport& frames,
                                             std::function<const render::FrameStats*()> stats);
// Adds the device line to a profiler made without a context; anything else is left alone.
ORVANE_PANELS_API void showProfilerDevice(QWidget& profiler, const render::RenderContext& context);

} // namespace orvane::editor
