#pragma once

// Shader modules and vertex input layouts of the Vulkan implementation.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/InputLayout.h>
#include <orvane/gpu/Shader.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class Shader final : public DeviceObject<IShader> {
public:
    Shader(Context& context, const ShaderDesc& desc, vk::ShaderModule module);
    ~Shader() override;

    const ShaderDesc& getDesc() const override { return desc; }

    const ShaderDesc desc;
    const vk::ShaderModule module;
};

// Null (and a reported error) for code that is empty, not whole words, or refused.
RefCountPtr<Shader> createShader(Context& context, const ShaderDesc& desc, const void* binary, std::size_t size);

// The fragment stage for Pixel, and so on; no stage for a set of several.
vk::ShaderStageFlagBits shaderStage(ShaderType type);
// Every stage in the set.
vk::ShaderStageFlags shaderStages(ShaderType types);

class InputLayout final : public DeviceObject<IInputLayout> {
public:
    InputLayout(Context& context, std::vector<VertexAttributeDesc> attributes,
                std::vector<vk::VertexInputBindingDescription> bindings,
                std::vector<vk::VertexInputAttributeDescription> locations);

    std::uint32_t getNumAttributes() const override { return static_cast<std::uint32_t>(attributes.size()); }
    const VertexAttributeDesc* getAttributeDesc(std::uint32_t index) const override
    {
        return index < attributes.size() ? &attributes[index] : nullptr;
    }

    const std::vector<VertexAttributeDesc> attributes;
    const std::vector<vk::VertexInputBindingDescription> bindings; // one per buffer slot used
    const std::vector<vk::VertexInputAttributeDescription> locations;
};

// Null (and a reported error) for an attribute without a vertex format, or buffer
// slots whose attributes disagree on stride or per-instance stepping.
RefCountPtr<InputLayout> createInputLayout(Context& context, const VertexAttributeDesc* attributes,
                                           std::uint32_t count);

} // namespace orvane::gpu::vulkan
