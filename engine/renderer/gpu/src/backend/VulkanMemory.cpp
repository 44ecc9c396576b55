/*
 * Chooses a Vulkan memory type for the way the CPU will reach a resource, then allocates from it
 * and, for CPU access, maps it once. The access mode becomes a set of required and a set of
 * preferred flags, which drive the search through the device's types. Failures are reported and
 * give an empty allocation, which freeMemory accepts without doing anything.
 */
#include "VulkanMemory.h"

namespace orvane::gpu::vulkan {
namespace {

struct MemoryFlags {
    vk::MemoryPropertyFlags required;
    vk::MemoryPropertyFlags preferred;
};

MemoryFlags flagsFor(CpuAccessMode access)
{
    using F = vk::MemoryPropertyFlagBits;
    switch (access) {
    case CpuAccessMode::Write:
        // Coherent memory needs no explicit flush or invalidate calls around CPU access.
        return {F::eHostVisible | F::eHostCoherent, {}};
    case CpuAccessMode::Read:
        return {F::eHostVisible | F::eHostCoherent, F::eHostCached};
    case CpuAccessMode::NoAccess:
        break;
    }
    // Nothing is required here, so a resource can still be placed in another permitted type when
    // none is device-local.
    return {{}, F::eDeviceLocal};
}

} // namespace

std::optional<std::uint32_t> findMemoryType(const vk::PhysicalDeviceMemoryProperties& memory, std::uint32_t typeBits,
                                            vk::MemoryPropertyFlags required, vk::MemoryPropertyFlags preferred)
{
    std::optional<std::uint32_t> fallback;
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        const vk::MemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        // Bit i of typeBits permits type i: a value of 6 permits types 1 and 2 only.
        if ((typeBits & (1u << i)) == 0 || (flags & required) != required) {
            continue;
        }
        // An empty preference matches at once. If type 0 is visible and coherent and type 1 is
        // also cached, a Write request takes type 0 and a Read request goes on to type 1.
        if ((flags & preferred) == preferred) {
            return i;
        }
        // Only the first usable type is kept, so the driver's own ordering decides between types
        // that miss the preference.
        if (!fallback) {
            fallback = i;
        }
    }
    return fallback;
}

Allocation allocateMemory(const Context& context, const vk::MemoryRequirements& requirements, CpuAccessMode access,
                          std::string_view what)
{
    const MemoryFlags flags = flagsFor(access);
    const std::optional<std::uint32_t> type =
        findMemoryType(context.memory, requirements.memoryTypeBits, flags.required, flags.preferred);
    if (!type) {
        context.error("could not allocate memory for {}: no suitable memory type", what);
        return {};
    }
    const vk::MemoryAllocateInfo info(requirements.size, *type);
    Allocation allocation;
    allocation.memoryType = *type;
    vk::Result result = context.device.allocateMemory(&info, nullptr, &allocation.memory);
    if (result != vk::Result::eSuccess) {
        context.error("could not allocate {} bytes for {}: {}", requirements.size, what, resultName(result));
        return {};
    }
    if (access != CpuAccessMode::NoAccess) {
        void* mapped = nullptr;
        result = context.device.mapMemory(allocation.memory, 0, VK_WHOLE_SIZE, {}, &mapped);
        if (result != vk::Result::eSuccess) {
            context.error("could not map the memory of {}: {}", what, resultName(result));
            // The caller receives an empty allocation and could not free this memory later, so it
            // is released here.
            context.device.freeMemory(allocation.memory);
            return {};
        }
        allocation.mapped = static_cast<std::byte*>(mapped);
    }
    return allocation;
}

void freeMemory(const Context& context, const Allocation& allocation)
{
    if (allocation.memory) {
        // Freeing mapped memory unmaps it.
        context.device.freeMemory(allocation.memory);
    }
}

} // namespace orvane::gpu::vulkan
