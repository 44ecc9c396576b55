#pragma once

// Device memory for resources: the choice of a memory type for how the CPU reaches
// a resource, and allocation with persistent mapping of host-visible memory. Every
// resource of the layer owns its own allocation, except buffers placed in heaps.

#include <cstdint>
#include <optional>
#include <string_view>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/ResourceStates.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

// The first memory type among `typeBits` with every `required` flag, preferring one
// that also has every `preferred` flag.
std::optional<std::uint32_t> findMemoryType(const vk::PhysicalDeviceMemoryProperties& memory, std::uint32_t typeBits,
                                            vk::MemoryPropertyFlags required, vk::MemoryPropertyFlags preferred);

struct Allocation {
    vk::DeviceMemory memory;
    std::uint32_t memoryType = 0;
    std::byte* mapped = nullptr; // for CPU-visible memory: mapped for the allocation's life
};

// NoAccess: device-local. Write: host-visible and coherent. Read: the same, cached where
// possible. On failure reports "could not allocate ... for <what>" and returns an
// empty allocation.
Allocation allocateMemory(const Context& context, const vk::MemoryRequirements& requirements, CpuAccessMode access,
                          std::string_view what);
void freeMemory(const Context& context, const Allocation& allocation);

} // namespace orvane::gpu::vulkan
