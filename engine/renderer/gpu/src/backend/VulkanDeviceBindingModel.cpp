// The device's creation of shaders, binding layouts, binding sets, descriptor
// tables, input layouts, framebuffers and graphics pipelines.

#include "VulkanBindingLayout.h"
#include "VulkanBindingSet.h"
#include "VulkanDevice.h"
#include "VulkanFramebuffer.h"
#include "VulkanPipeline.h"
#include "VulkanShader.h"

namespace orvane::gpu::vulkan {

ShaderHandle Device::createShader(const ShaderDesc& desc, const void* binary, std::size_t binarySize)
{
    return vulkan::createShader(context_, desc, binary, binarySize);
}

InputLayoutHandle Device::createInputLayout(const VertexAttributeDesc* attributes, std::uint32_t attributeCount,
                                            IShader* /*vertexShader: locations follow the list*/)
{
    // The vertex shader argument is ignored, so passing null for it changes nothing here.
    return vulkan::createInputLayout(context_, attributes, attributeCount);
}

BindingLayoutHandle Device::createBindingLayout(const BindingLayoutDesc& desc)
{
    return vulkan::createBindingLayout(context_, desc);
}

BindingLayoutHandle Device::createBindlessLayout(const BindlessLayoutDesc& desc)
{
    return vulkan::createBindlessLayout(context_, desc);
}

BindingSetHandle Device::createBindingSet(const BindingSetDesc& desc, IBindingLayout* layout)
{
    return vulkan::createBindingSet(context_, desc, layout);
}

DescriptorTableHandle Device::createDescriptorTable(IBindingLayout* layout)
{
    // A table also gets the device's queue, which a binding set made from a layout does not, so
    // the queue has to live as long as the table may use it.
    return vulkan::createDescriptorTable(context_, queue_, layout);
}

void Device::resizeDescriptorTable(IDescriptorTable* table, std::uint32_t newSize, bool keepContents)
{
    // A null table is reported and ignored, and the caller gets no result to test because the
    // function returns nothing.
    if (table == nullptr) {
        context_.error("resizeDescriptorTable: no table");
        return;
    }
    // The cast is unchecked: the table has to be one made by createDescriptorTable of this
    // backend.
    static_cast<DescriptorTable*>(table)->resize(newSize, keepContents);
}

bool Device::writeDescriptorTable(IDescriptorTable* table, const BindingSetItem& item)
{
    // A missing table gives false here; with a table present, the result is whatever its own write
    // returns.
    if (table == nullptr) {
        context_.error("writeDescriptorTable: no table");
        return false;
    }
    return static_cast<DescriptorTable*>(table)->write(item);
}

FramebufferHandle Device::createFramebuffer(const FramebufferDesc& desc)
{
    return vulkan::createFramebuffer(context_, desc);
}

GraphicsPipelineHandle Device::createGraphicsPipeline(const GraphicsPipelineDesc& desc,
                                                      const FramebufferInfo& framebufferInfo)
{
    // The device's pipeline cache goes along with each request. The helper only borrows it, so the
    // device keeps ownership and has to outlive the call.
    return vulkan::createGraphicsPipeline(context_, pipelineCache_, desc, framebufferInfo);
}

} // namespace orvane::gpu::vulkan
