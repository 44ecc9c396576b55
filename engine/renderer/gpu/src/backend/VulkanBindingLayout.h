#pragma once

// Descriptor set layouts of the Vulkan implementation, plain and bindless, with
// where each item of a binding set or descriptor table lands.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/BindingLayout.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

// One descriptor binding of a layout.
struct LayoutEntry {
    ResourceType type = ResourceType::Unknown;
    std::uint32_t slot = 0;
    std::uint32_t binding = 0;
    std::uint32_t count = 0; // array elements; maxCapacity in a bindless layout
    vk::DescriptorType descriptorType = vk::DescriptorType::eSampler;
};

class BindingLayout final : public DeviceObject<IBindingLayout> {
public:
    BindingLayout(Context& context, std::optional<BindingLayoutDesc> plain, std::optional<BindlessLayoutDesc> bindless,
                  vk::DescriptorSetLayout layout, std::vector<LayoutEntry> entries, bool updateAfterBind);
    ~BindingLayout() override;

    const BindingLayoutDesc* getDesc() const override { return plain_ ? &*plain_ : nullptr; }
    const BindlessLayoutDesc* getBindlessDesc() const override { return bindless_ ? &*bindless_ : nullptr; }

    // The binding an item of `type` at `slot` fills; in a bindless layout the array of
    // that type, whatever the slot (which is the entry). Null when there is none.
    const LayoutEntry* entry(ResourceType type, std::uint32_t slot) const;
    // What a pool must hold for one set of this layout.
    std::vector<vk::DescriptorPoolSize> poolSizes() const;
    // Bytes of the push constant block (0: none) and the stages that see the layout.
    std::uint32_t pushConstantBytes() const;
    vk::ShaderStageFlags stages() const;

    const vk::DescriptorSetLayout layout;
    const std::vector<LayoutEntry> entries;
    const bool updateAfterBind;

private:
    const std::optional<BindingLayoutDesc> plain_;
    const std::optional<BindlessLayoutDesc> bindless_;
};

// Null (and a reported error) for a layout that cannot be made: no visible stage,
// an empty or unknown item, two items on one binding, push constants that are not
// one block of whole words within the device's limit.
RefCountPtr<BindingLayout> createBindingLayout(Context& context, const BindingLayoutDesc& desc);
// Also null for a capacity beyond the device's bindless limits, or register spaces
// other than textures and samplers.
RefCountPtr<BindingLayout> createBindlessLayout(Context& context, const BindlessLayoutDesc& desc);

std::string_view resourceTypeName(ResourceType type);

} // namespace orvane::gpu::vulkan
