/*
 * Creates the binding layouts and graphics pipelines that share one arrangement of descriptor
 * sets: frame data in set 0, the bindless layout next, and a pass's own images in set 2.
 * createPipeline() turns a PipelineDesc into a device pipeline, with shaders from the
 * ShaderLibrary and fixed state from the conversion helpers. A null handle from the device becomes
 * a VulkanError, so callers get a non-null handle or an exception.
 */
#include <orvane/frame/PipelineFactory.h>

#include <vector>

#include <orvane/frame/PipelineDesc.h>
#include <orvane/frame/ShaderLibrary.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

constexpr std::uint32_t kPassImageSet = 2;

} // namespace

gpu::BindingLayoutHandle createFrameLayout(gpu::IDevice& device)
{
    gpu::BindingLayoutDesc desc;
    desc.visibility = gpu::ShaderType::All;
    desc.registerSpace = 0;
    desc.registerSpaceIsDescriptorSet = true;
    // Push constants reuse number 0 without clashing with the constant buffer, since in Vulkan
    // they occupy no descriptor binding.
    desc.bindings = {
        gpu::BindingLayoutItem::ConstantBuffer(0),
        gpu::BindingLayoutItem::StructuredBuffer_SRV(1),
        gpu::BindingLayoutItem::StructuredBuffer_SRV(2),
        gpu::BindingLayoutItem::StructuredBuffer_SRV(3),
        gpu::BindingLayoutItem::StructuredBuffer_SRV(4),
        gpu::BindingLayoutItem::Sampler(5).setSize(kFrameSamplerCount),
        gpu::BindingLayoutItem::PushConstants(0, kPushConstantBytes),
    };
    gpu::BindingLayoutHandle layout = device.createBindingLayout(desc);
    if (!layout) {
        throw rhi::VulkanError("could not create the frame binding layout", VK_ERROR_INITIALIZATION_FAILED);
    }
    return layout;
}

gpu::BindingLayoutHandle createPassImageLayout(gpu::IDevice& device)
{
    gpu::BindingLayoutDesc desc;
    desc.visibility = gpu::ShaderType::All;
    desc.registerSpace = kPassImageSet;
    desc.registerSpaceIsDescriptorSet = true;
    desc.bindings = {gpu::BindingLayoutItem::Texture_SRV(0).setSize(kPassImageCount)};
    gpu::BindingLayoutHandle layout = device.createBindingLayout(desc);
    if (!layout) {
        throw rhi::VulkanError("could not create the pass image layout", VK_ERROR_INITIALIZATION_FAILED);
    }
    return layout;
}

gpu::GraphicsPipelineHandle createPipeline(gpu::IDevice& device, ShaderLibrary& shaders, const PipelineLayouts& layouts,
                                           const PipelineDesc& desc)
{
    gpu::GraphicsPipelineDesc pipeline;
    pipeline.VS = shaders.get(desc.vertexShader, desc.vertexEntry);
    // With no fragment shader named, PS stays unset, as depth-only pipelines want.
    if (!desc.fragmentShader.empty()) {
        pipeline.PS = shaders.get(desc.fragmentShader, desc.fragmentEntry);
    }
    const std::vector<gpu::VertexAttributeDesc> attributes = vertexAttributes(desc.vertexLayout);
    // An empty list means the vertex shader reads no vertex buffers; the missing input layout is
    // then no error below.
    if (!attributes.empty()) {
        pipeline.inputLayout =
            device.createInputLayout(attributes.data(), static_cast<std::uint32_t>(attributes.size()), pipeline.VS);
    }
    pipeline.primType = gpu::PrimitiveType::TriangleList;
    pipeline.renderState = renderState(desc);
    // The order follows the set numbers: frame at 0, bindless at 1, pass images at 2 to match
    // kPassImageSet. Anything inserted before them would shift the sets.
    pipeline.bindingLayouts = {layouts.frame, layouts.bindless};
    if (layouts.passImages != nullptr) {
        pipeline.bindingLayouts.emplace_back(layouts.passImages);
    }
    // A failed input layout skips pipeline creation and ends in the same exception as a failed
    // pipeline.
    gpu::GraphicsPipelineHandle made = (attributes.empty() || pipeline.inputLayout)
                                           ? device.createGraphicsPipeline(pipeline, framebufferInfo(desc))
                                           : gpu::GraphicsPipelineHandle{};
    if (!made) {
        throw rhi::VulkanError("could not create pipeline " + desc.name, VK_ERROR_INITIALIZATION_FAILED);
    }
    return made;
}

} // namespace orvane::render
