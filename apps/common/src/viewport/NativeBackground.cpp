#include "viewport/NativeBackground.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <QColor>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace orvane::app {
namespace {

struct Visual {
    const xcb_visualtype_t* type = nullptr;
    std::uint8_t depth = 0;
};

Visual findVisual(xcb_connection_t* connection, xcb_visualid_t id)
{
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem > 0;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0; xcb_depth_next(&depths)) {
            for (auto types = xcb_depth_visuals_iterator(depths.data); types.rem > 0; xcb_visualtype_next(&types)) {
                if (types.data->visual_id == id) {
                    return {types.data, depths.data->depth};
                }
            }
        }
    }
    return {};
}

// `value` (16 bits) in the bits of `mask`.
std::uint32_t channelBits(std::uint16_t value, std::uint32_t mask)
{
    const int bits = std::popcount(mask);
    if (bits == 0 || bits > 16) {
        return 0;
    }
    return (static_cast<std::uint32_t>(value) >> (16 - bits)) << std::countr_zero(mask);
}

// The pixel of `colour` in a true-colour visual, opaque: the bits of the depth outside
// the colour masks (an alpha channel) are all set.
std::uint32_t pixelOf(const QColor& colour, const Visual& visual)
{
    const QRgba64 wide = colour.rgba64();
    const xcb_visualtype_t& type = *visual.type;
    const std::uint32_t colours = type.red_mask | type.green_mask | type.blue_mask;
    const std::uint32_t depthBits = visual.depth >= 32 ? 0xffffffffu : (1u << visual.depth) - 1u;
    return channelBits(wide.red(), type.red_mask) | channelBits(wide.green(), type.green_mask) |
           channelBits(wide.blue(), type.blue_mask) | (depthBits & ~colours);
}

} // namespace

void setNativeBackground(QWindow& window, const QColor& colour)
{
    // Only the xcb platform's windows are X windows: the offscreen platform offers an
    // X11 interface too, for its own drawing.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr), &std::free);
    if (!attributes) {
        return;
    }
    const Visual visual = findVisual(connection, attributes->visual);
    if (visual.type == nullptr || visual.type->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        return;
    }
    // Sent before Qt maps the window, on the same connection: the server fills the
    // window from its first appearance.
    const std::uint32_t pixel = pixelOf(colour, visual);
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
}

} // namespace orvane::app
