#pragma once

// What the display server shows of a native window where the window has not drawn:
// before a Vulkan window's first frame, and in what a resize uncovers until the next.
// On X11 a window without a background keeps whatever the screen held there (the
// window that was below it); Wayland shows no surface before its first buffer, so
// nothing is needed there. Main thread only.

class QColor;
class QWindow;

namespace orvane::app {

// Gives the native window of `window` the background `colour` on X11 (true-colour
// visuals); other platforms and visuals are left as they are. Call once the native
// window exists and before it is shown.
void setNativeBackground(QWindow& window, const QColor& colour);

} // namespace orvane::app
