#pragma once

// Graphics pipelines of the Vulkan implementation: the pipeline layout made from the
// binding layouts, and the pipeline made for dynamic rendering.

#include <cstdint>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Pipeline.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class GraphicsPipeline final : public DeviceObject<IGraphicsPipeline> {
public:
    GraphicsPipeline(Context& context, const GraphicsPipelineDesc& desc, const FramebufferInfo& framebufferInfo,
                     vk::PipelineLayout layout, vk::Pipeline pipeline, std::uint32_t pushConstantBytes,
                     vk::ShaderStageFlags pushConstantStages);
    ~GraphicsPipeline() override;

    const GraphicsPipelineDesc& getDesc() const override { return desc; }
    const FramebufferInfo& getFramebufferInfo() const override { return framebufferInfo; }

    const GraphicsPipelineDesc desc;
    const FramebufferInfo framebufferInfo;
    const vk::PipelineLayout layout;
    const vk::Pipeline pipeline;
    const std::uint32_t pushConstantBytes; // 0: no push constants
    const vk::ShaderStageFlags pushConstantStages;
};

// Null (and a reported error) for a description without vertex shader, shaders of
// the wrong stage, a binding layout out of its register space's place, more colour
// formats than blend targets, or a pipeline the driver refuses. `cache` may be null.
RefCountPtr<GraphicsPipeline> createGraphicsPipeline(Context& context, vk::PipelineCache cache,
                                                     const GraphicsPipelineDesc& desc, const FramebufferInfo& info);

} // namespace orvane::gpu::vulkan
