#pragma once

// An X window of the tests' own, for presenting without a window system toolkit: run
// under Xvfb (`xvfb-run -a`). It makes a Vulkan surface on itself through
// VK_KHR_xcb_surface (the instance must have it and VK_KHR_surface enabled), can be
// resized, and reads back what is on screen. A missing display or surface fails the
// running test.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

struct xcb_connection_t;

namespace orvane::render::test {

class XcbWindow {
public:
    XcbWindow(std::uint32_t width, std::uint32_t height);
    ~XcbWindow();
    XcbWindow(const XcbWindow&) = delete;
    XcbWindow& operator=(const XcbWindow&) = delete;

    // The instance extensions a surface on the window needs.
    static std::vector<std::string> instanceExtensions();

    bool open() const { return connection_ != nullptr; }
    // A surface on the window, owned by the window until destroySurface; null (and a
    // test failure) when it cannot be made.
    VkSurfaceKHR createSurface(VkInstance instance);
    void destroySurface();

    // Resizes the window and waits until the server has done it.
    void resize(std::uint32_t width, std::uint32_t height);
    // The window's pixel at (x, y) as red, green, blue, read from the screen.
    std::array<std::uint8_t, 3> pixel(std::uint32_t x, std::uint32_t y) const;

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
};

} // namespace orvane::render::test
