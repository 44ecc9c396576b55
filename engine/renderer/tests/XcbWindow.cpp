/*
 * Opens a window on an X server for presentation tests, puts a Vulkan surface on it and reads
 * pixels back from the server. The constructor stores connection_ only once the display has
 * answered, so a null connection_ marks a window that failed to open; createSurface and the
 * destructor check for it, while resize and pixel need an open window. xcb queues requests without
 * waiting, so the constructor and resize end with a request for a reply, which makes them
 * synchronous.
 */
#include "XcbWindow.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>
#include <xcb/xcb.h>

#include <vulkan/vulkan_xcb.h>

namespace orvane::render::test {
namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free; the default
// deleter of unique_ptr would use delete.
template <typename T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// The cast checks nothing, so Function has to be the PFN type that belongs to name. The result is
// null when the instance does not offer the function.
template <typename Function>
Function instanceFunction(VkInstance instance, const char* name)
{
    return reinterpret_cast<Function>(VULKAN_HPP_DEFAULT_DISPATCHER.vkGetInstanceProcAddr(instance, name));
}

} // namespace

XcbWindow::XcbWindow(std::uint32_t width, std::uint32_t height)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (const int error = xcb_connection_has_error(connection); error != 0) {
        // xcb_connect returns a connection object even when it fails, and that object still has to
        // be released.
        xcb_disconnect(connection);
        // The display, its authority file and xcb's reason tell a missing server from
        // one that went away or refused this client.
        const char* display = std::getenv("DISPLAY");
        const char* authority = std::getenv("XAUTHORITY");
        ADD_FAILURE() << "no X display (xcb error " << error << ", DISPLAY=" << (display ? display : "unset")
                      << ", XAUTHORITY=" << (authority ? authority : "unset")
                      << (authority && !std::filesystem::exists(authority) ? " (missing)" : "")
                      << "): run the presentation tests under xvfb-run -a";
        return;
    }
    connection_ = connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t mask = XCB_CW_BACK_PIXEL;
    const std::uint32_t values[] = {screen->black_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask,
                      values);
    xcb_map_window(connection_, window_);
    Reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
}

XcbWindow::~XcbWindow()
{
    // The surface refers to the window and its connection, so it goes while both still exist. The
    // instance given to createSurface must be alive here too, unless destroySurface ran earlier.
    destroySurface();
    if (connection_ != nullptr) {
        xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }
}

std::vector<std::string> XcbWindow::instanceExtensions()
{
    return {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XCB_SURFACE_EXTENSION_NAME};
}

VkSurfaceKHR XcbWindow::createSurface(VkInstance instance)
{
    if (connection_ == nullptr) {
        return VK_NULL_HANDLE;
    }
    const auto create = instanceFunction<PFN_vkCreateXcbSurfaceKHR>(instance, "vkCreateXcbSurfaceKHR");
    if (create == nullptr) {
        ADD_FAILURE() << "the instance has no vkCreateXcbSurfaceKHR";
        return VK_NULL_HANDLE;
    }
    VkXcbSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR};
    info.connection = connection_;
    info.window = window_;
    const VkResult result = create(instance, &info, nullptr, &surface_);
    if (result != VK_SUCCESS) {
        ADD_FAILURE() << "vkCreateXcbSurfaceKHR failed with " << result;
        return VK_NULL_HANDLE;
    }
    // Kept only after success, so that destroySurface looks up and calls the destroy function on
    // the instance that made the surface.
    instance_ = instance;
    return surface_;
}

void XcbWindow::destroySurface()
{
    if (surface_ != VK_NULL_HANDLE) {
        instanceFunction<PFN_vkDestroySurfaceKHR>(instance_, "vkDestroySurfaceKHR")(instance_, surface_, nullptr);
        surface_ = VK_NULL_HANDLE;
    }
}

void XcbWindow::resize(std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t values[] = {width, height};
    // The values follow the order of the mask bits, lowest first: width, then height.
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // A reply comes after the server has handled every request before it.
    Reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
}

std::array<std::uint8_t, 3> XcbWindow::pixel(std::uint32_t x, std::uint32_t y) const
{
    // A Z pixmap keeps the bytes of a pixel together and ~0u selects all planes, so a read of 1 by
    // 1 gives one 4-byte unit. A missing or shorter answer fails the test and yields black.
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < 4) {
        ADD_FAILURE() << "could not read the window's pixel at " << x << ", " << y;
        return {};
    }
    // 24-bit depth in 32-bit units, blue in the lowest byte.
    const std::uint8_t* data = xcb_get_image_data(image.get());
    return {data[2], data[1], data[0]};
}

} // namespace orvane::render::test
