#pragma once

// What every Vulkan object of the rendering layer shares: the device handles, the
// memory types and limits, the message callback and the live-object count, plus
// the reference-counting bases of the objects. Owned by the device; objects keep a
// reference to it, which is why they must go before the device.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>

#include "../RefCounted.h"

namespace orvane::gpu::vulkan {

struct Context {
    Context(rhi::Device& rhiDevice, IMessageCallback& callback);

    rhi::Device& rhi;
    vk::Device device;
    vk::PhysicalDevice physical;
    vk::PhysicalDeviceMemoryProperties memory;
    vk::PhysicalDeviceLimits limits;
    bool hostQueryReset = false;
    IMessageCallback& messages;
    std::atomic<std::size_t> liveObjects{0};

    void report(MessageSeverity severity, const std::string& text) const;
    template <typename... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const
    {
        report(MessageSeverity::Error, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args) const
    {
        report(MessageSeverity::Warning, fmt::format(format, std::forward<Args>(args)...));
    }

    // Names a Vulkan-Hpp handle for debugging tools; nothing for an empty name.
    template <typename Handle>
    void setName(Handle handle, const std::string& name) const
    {
        if (!name.empty()) {
            rhi.setName(static_cast<VkObjectType>(Handle::objectType), static_cast<typename Handle::CType>(handle),
                        name.c_str());
        }
    }
};

// The last submission that used a resource the CPU can map, so mapping waits for
// the GPU to be done with it; 0 when no submission did.
struct LastUse {
    std::atomic<std::uint64_t> submission{0};
};

// An object the device hands out: counted among the device's live objects.
template <typename Interface>
class DeviceObject : public RefCounted<Interface> {
protected:
    explicit DeviceObject(Context& context) : context_(context)
    {
        context_.liveObjects.fetch_add(1, std::memory_order_relaxed);
    }
    ~DeviceObject() override { context_.liveObjects.fetch_sub(1, std::memory_order_relaxed); }

    Context& context_;
};

// Runs a Vulkan-Hpp call that reports failure by throwing and returns its result
// instead, for creation paths that report failures as messages.
template <typename Call>
vk::Result resultOf(Call&& call)
{
    try {
        call();
        return vk::Result::eSuccess;
    } catch (const vk::SystemError& e) {
        return static_cast<vk::Result>(e.code().value());
    }
}

// Throws the device layer's VulkanError (DeviceLostError on loss) for a failed call.
void check(vk::Result result, const char* what, std::source_location location = std::source_location::current());
// The Vulkan name of a result, for messages.
std::string_view resultName(vk::Result result);

} // namespace orvane::gpu::vulkan
