/*
 * Builds Vulkan graphics pipelines for dynamic rendering from the layer's own descriptions. A
 * request is first checked for shader, attachment and layout problems, before any Vulkan object
 * exists. The binding layouts are then merged into one pipeline layout, and the fixed state is
 * translated through small conversion functions. The create structures point at local variables
 * and at the shaders' data, so all of these have to stay alive until the creation call returns. On
 * success the resulting object owns both the pipeline and its layout; on failure nothing is left
 * behind.
 */
#include "VulkanPipeline.h"

#include <array>
#include <vector>

#include "VulkanBindingLayout.h"
#include "VulkanConversions.h"
#include "VulkanShader.h"

namespace orvane::gpu::vulkan {
namespace {

vk::PrimitiveTopology toVkTopology(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::PointList:
        return vk::PrimitiveTopology::ePointList;
    case PrimitiveType::LineList:
        return vk::PrimitiveTopology::eLineList;
    case PrimitiveType::TriangleStrip:
        return vk::PrimitiveTopology::eTriangleStrip;
    case PrimitiveType::TriangleList:
        break;
    }
    return vk::PrimitiveTopology::eTriangleList;
}

vk::BlendFactor toVkBlendFactor(BlendFactor factor)
{
    using F = vk::BlendFactor;
    // The enum's numeric value is the index, so the order of this table has to follow BlendFactor.
    // A value beyond the table becomes eZero.
    constexpr std::array<F, 10> kFactors{F::eZero,     F::eOne,
                                         F::eSrcColor, F::eOneMinusSrcColor,
                                         F::eSrcAlpha, F::eOneMinusSrcAlpha,
                                         F::eDstAlpha, F::eOneMinusDstAlpha,
                                         F::eDstColor, F::eOneMinusDstColor};
    const auto index = std::size_t(factor);
    return index < kFactors.size() ? kFactors[index] : F::eZero;
}

vk::BlendOp toVkBlendOp(BlendOp op)
{
    using O = vk::BlendOp;
    // Indexed by the enum value in the same way, with eAdd for a value outside the table.
    constexpr std::array<O, 5> kOps{O::eAdd, O::eSubtract, O::eReverseSubtract, O::eMin, O::eMax};
    const auto index = std::size_t(op);
    return index < kOps.size() ? kOps[index] : O::eAdd;
}

vk::CompareOp toVkCompareOp(ComparisonFunc func)
{
    using C = vk::CompareOp;
    constexpr std::array<C, 8> kOps{C::eNever,   C::eLess,     C::eEqual,          C::eLessOrEqual,
                                    C::eGreater, C::eNotEqual, C::eGreaterOrEqual, C::eAlways};
    // The comparison values count from 1, so 2 reads index 1 and gives eLess. A value of 0 wraps
    // round to the largest size_t, fails the bounds test and becomes eAlways.
    const auto index = std::size_t(func) - 1;
    return index < kOps.size() ? kOps[index] : C::eAlways;
}

vk::CullModeFlags toVkCullMode(RasterCullMode mode)
{
    switch (mode) {
    case RasterCullMode::Back:
        return vk::CullModeFlagBits::eBack;
    case RasterCullMode::Front:
        return vk::CullModeFlagBits::eFront;
    case RasterCullMode::Off:
        break;
    }
    return vk::CullModeFlagBits::eNone;
}

vk::PipelineColorBlendAttachmentState toVkBlend(const BlendState::RenderTarget& target)
{
    // The arguments are positional: enable, the three colour terms, the three alpha terms, then
    // the write mask. The mask is passed on bit for bit, so its bits have to be laid out like
    // Vulkan's colour component flags.
    return {target.blendEnable,
            toVkBlendFactor(target.srcBlend),
            toVkBlendFactor(target.destBlend),
            toVkBlendOp(target.blendOp),
            toVkBlendFactor(target.srcBlendAlpha),
            toVkBlendFactor(target.destBlendAlpha),
            toVkBlendOp(target.blendOpAlpha),
            vk::ColorComponentFlags(std::uint32_t(target.colorWriteMask))};
}

// The problem with the description's shaders and layouts, or nothing.
std::string describeProblem(const GraphicsPipelineDesc& desc, const FramebufferInfo& info)
{
    if (!desc.VS || desc.VS->getDesc().shaderType != ShaderType::Vertex) {
        return "it needs a vertex shader";
    }
    // The pixel shader is optional, but one that is given has to be of the right stage.
    if (desc.PS && desc.PS->getDesc().shaderType != ShaderType::Pixel) {
        return "its pixel shader is of another stage";
    }
    // The colour limit also protects the blend target array, which is later indexed by colour
    // attachment. The sample count has to be 1 because the multisample state below is fixed at one
    // sample.
    if (info.colorFormats.size() > BlendState::kMaxRenderTargets || info.sampleCount != 1) {
        return "it draws into more than " + std::to_string(BlendState::kMaxRenderTargets) +
               " colour attachments or more than one sample";
    }
    for (std::size_t set = 0; set < desc.bindingLayouts.size(); ++set) {
        const IBindingLayout* layout = desc.bindingLayouts[set];
        // The layouts are dereferenced without another test once this check has passed.
        if (layout == nullptr) {
            return "binding layout " + std::to_string(set) + " is missing";
        }
        const BindingLayoutDesc* plain = layout->getDesc();
        // A layout's place in the list is its descriptor set number. One that ties its register
        // space to the set has to agree with it: space 2 at index 1 is refused. Layouts whose
        // getDesc gives null skip this comparison.
        if (plain != nullptr && plain->registerSpaceIsDescriptorSet && plain->registerSpace != set) {
            return "the binding layout of register space " + std::to_string(plain->registerSpace) +
                   " is listed as descriptor set " + std::to_string(set);
        }
    }
    return {};
}

} // namespace

// Takes over the pipeline layout and the pipeline, which the destructor destroys, so the caller
// must not destroy them afterwards.
GraphicsPipeline::GraphicsPipeline(Context& context, const GraphicsPipelineDesc& pipelineDesc,
                                   const FramebufferInfo& info, vk::PipelineLayout pipelineLayout,
                                   vk::Pipeline vkPipeline, std::uint32_t pushBytes, vk::ShaderStageFlags pushStages)
    : DeviceObject(context),
      desc(pipelineDesc),
      framebufferInfo(info),
      layout(pipelineLayout),
      pipeline(vkPipeline),
      pushConstantBytes(pushBytes),
      pushConstantStages(pushStages)
{
}

GraphicsPipeline::~GraphicsPipeline()
{
    // Vulkan requires that submitted work using the pipeline has finished by now, so the last
    // reference may only go after that.
    context_.device.destroyPipeline(pipeline);
    context_.device.destroyPipelineLayout(layout);
}

RefCountPtr<GraphicsPipeline> createGraphicsPipeline(Context& context, vk::PipelineCache cache,
                                                     const GraphicsPipelineDesc& desc, const FramebufferInfo& info)
{
    // The name is read before the checks so that their message can include it, hence the guard for
    // a missing vertex shader.
    const std::string name = desc.VS ? desc.VS->getDesc().debugName : std::string();
    if (const std::string problem = describeProblem(desc, info); !problem.empty()) {
        context.error("could not create graphics pipeline '{}': {}", name, problem);
        return nullptr;
    }

    // Push constants: one block, the largest any layout declares, seen by every stage
    // of the layouts that declare one.
    std::vector<vk::DescriptorSetLayout> setLayouts;
    std::uint32_t pushBytes = 0;
    vk::ShaderStageFlags pushStages;
    for (const BindingLayoutHandle& handle : desc.bindingLayouts) {
        const auto& layout = *static_cast<BindingLayout*>(handle.get());
        // The order is kept, because the position here becomes the set number that shaders refer
        // to.
        setLayouts.push_back(layout.layout);
        if (layout.pushConstantBytes() != 0) {
            // The blocks overlap at offset 0 rather than following each other: layouts declaring
            // 16 and 64 bytes give one range of 64, visible to the stages of both.
            pushBytes = std::max(pushBytes, layout.pushConstantBytes());
            pushStages |= layout.stages();
        }
    }
    const vk::PushConstantRange pushRange(pushStages, 0, pushBytes);
    vk::PipelineLayoutCreateInfo layoutInfo({}, setLayouts);
    // Vulkan does not allow a push constant range of size zero, so the range is left out when no
    // layout declares one.
    if (pushBytes != 0) {
        layoutInfo.setPushConstantRanges(pushRange);
    }
    vk::PipelineLayout pipelineLayout;
    vk::Result result = context.device.createPipelineLayout(&layoutInfo, nullptr, &pipelineLayout);
    if (result != vk::Result::eSuccess) {
        context.error("could not create the layout of graphics pipeline '{}': {}", name, resultName(result));
        return nullptr;
    }

    const auto& vertexShader = *static_cast<Shader*>(desc.VS.get());
    std::vector<vk::PipelineShaderStageCreateInfo> stages{
        {{}, vk::ShaderStageFlagBits::eVertex, vertexShader.module, vertexShader.desc.entryName.c_str()}};
    // Without a pixel shader the pipeline has just the vertex stage, which suits depth-only
    // drawing.
    if (desc.PS) {
        const auto& pixelShader = *static_cast<Shader*>(desc.PS.get());
        stages.emplace_back(vk::PipelineShaderStageCreateFlags{}, vk::ShaderStageFlagBits::eFragment,
                            pixelShader.module, pixelShader.desc.entryName.c_str());
    }

    // With no input layout this stays empty, and the vertex shader has to produce its vertices
    // without attributes, for example from the vertex index.
    vk::PipelineVertexInputStateCreateInfo vertexInput;
    if (desc.inputLayout) {
        const auto& input = *static_cast<InputLayout*>(desc.inputLayout.get());
        vertexInput.setVertexBindingDescriptions(input.bindings).setVertexAttributeDescriptions(input.locations);
    }
    const vk::PipelineInputAssemblyStateCreateInfo inputAssembly({}, toVkTopology(desc.primType));
    // One viewport and one scissor are counted but not given, because both are dynamic state. They
    // have to be set while recording, before a draw with this pipeline.
    const vk::PipelineViewportStateCreateInfo viewport({}, 1, nullptr, 1, nullptr);

    const RasterState& raster = desc.renderState.rasterState;
    // Either value alone turns the bias on, so a slope factor of 1.5 with a constant bias of 0
    // still takes effect.
    const bool depthBias = raster.depthBias != 0 || raster.slopeScaledDepthBias != 0.0f;
    const vk::PipelineRasterizationStateCreateInfo rasterization(
        {}, VK_FALSE, VK_FALSE, vk::PolygonMode::eFill, toVkCullMode(raster.cullMode),
        raster.frontCounterClockwise ? vk::FrontFace::eCounterClockwise : vk::FrontFace::eClockwise, depthBias,
        static_cast<float>(raster.depthBias), 0.0f, raster.slopeScaledDepthBias, 1.0f);
    const vk::PipelineMultisampleStateCreateInfo multisample({}, vk::SampleCountFlagBits::e1);

    const DepthStencilState& depth = desc.renderState.depthStencilState;
    const bool hasDepth = info.depthFormat != Format::UNKNOWN;
    // Depth testing and writing are forced off when the framebuffer has no depth format, whatever
    // the description asks for.
    const vk::PipelineDepthStencilStateCreateInfo depthStencil(
        {}, hasDepth && depth.depthTestEnable, hasDepth && depth.depthWriteEnable, toVkCompareOp(depth.depthFunc));

    std::vector<vk::PipelineColorBlendAttachmentState> blendTargets;
    std::vector<vk::Format> colorFormats;
    // Each colour format gets one blend state at the same index, since Vulkan expects the two
    // counts to match.
    for (std::size_t i = 0; i < info.colorFormats.size(); ++i) {
        blendTargets.push_back(toVkBlend(desc.renderState.blendState.targets[i]));
        colorFormats.push_back(toVkFormat(info.colorFormats[i]));
    }
    const vk::PipelineColorBlendStateCreateInfo blend({}, VK_FALSE, vk::LogicOp::eClear, blendTargets);
    const std::array<vk::DynamicState, 2> dynamicStates{vk::DynamicState::eViewport, vk::DynamicState::eScissor};
    const vk::PipelineDynamicStateCreateInfo dynamic({}, dynamicStates);

    const FormatInfo& depthFormat = getFormatInfo(info.depthFormat);
    // A format without stencil leaves the stencil attachment undefined, while a combined format is
    // named for both. These formats have to match the attachments used when drawing.
    const vk::PipelineRenderingCreateInfo rendering(
        0, colorFormats, depthFormat.hasDepth ? toVkFormat(info.depthFormat) : vk::Format::eUndefined,
        depthFormat.hasStencil ? toVkFormat(info.depthFormat) : vk::Format::eUndefined);

    // The render pass is null because the attachment formats come from the rendering structure,
    // chained in as the last argument.
    const vk::GraphicsPipelineCreateInfo pipelineInfo({}, stages, &vertexInput, &inputAssembly, nullptr, &viewport,
                                                      &rasterization, &multisample, &depthStencil, &blend, &dynamic,
                                                      pipelineLayout, nullptr, 0, nullptr, 0, &rendering);
    vk::Pipeline pipeline;
    result = context.device.createGraphicsPipelines(cache, 1, &pipelineInfo, nullptr, &pipeline);
    if (result != vk::Result::eSuccess) {
        // No GraphicsPipeline owns the layout yet, so it has to be destroyed here.
        context.device.destroyPipelineLayout(pipelineLayout);
        context.error("could not create graphics pipeline '{}': {}", name, resultName(result));
        return nullptr;
    }
    context.setName(pipeline, name);
    // The push constant size and stages are stored with the pipeline, because commands that push
    // constants have to name stages that fit the range declared in the layout.
    return makeObject<GraphicsPipeline>(context, desc, info, pipelineLayout, pipeline, pushBytes, pushStages);
}

} // namespace orvane::gpu::vulkan
