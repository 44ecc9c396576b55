/*
 * Turns shader code and vertex attribute descriptions into the objects that pipelines are built
 * from. Shader code is checked for a single stage and a plausible size, then copied into words and
 * handed to the driver. Attribute lists are unfolded into one binding per buffer slot and one
 * location per array element. Bad input is reported through the context and gives null, so no
 * partly built object reaches the caller.
 */
#include "VulkanShader.h"

#include <algorithm>

#include "VulkanConversions.h"

namespace orvane::gpu::vulkan {

Shader::Shader(Context& context, const ShaderDesc& shaderDesc, vk::ShaderModule shaderModule)
    : DeviceObject(context),
      desc(shaderDesc),
      module(shaderModule)
{
}

Shader::~Shader()
{
    // Vulkan lets a module go while pipelines made from it are still in use.
    context_.device.destroyShaderModule(module);
}

vk::ShaderStageFlagBits shaderStage(ShaderType type)
{
    switch (type) {
    case ShaderType::Vertex:
        return vk::ShaderStageFlagBits::eVertex;
    case ShaderType::Pixel:
        return vk::ShaderStageFlagBits::eFragment;
    case ShaderType::Compute:
        return vk::ShaderStageFlagBits::eCompute;
    // A combined value such as Vertex and Pixel matches no case and yields no stage, which
    // createShader uses to refuse it.
    default:
        return {};
    }
}

vk::ShaderStageFlags shaderStages(ShaderType types)
{
    vk::ShaderStageFlags stages;
    for (const ShaderType stage : {ShaderType::Vertex, ShaderType::Pixel, ShaderType::Compute}) {
        // Tests one bit at a time, because shaderStage understands single stages only. Vertex and
        // Pixel together give eVertex and eFragment.
        if ((types & stage) != ShaderType{}) {
            stages |= shaderStage(stage);
        }
    }
    return stages;
}

RefCountPtr<Shader> createShader(Context& context, const ShaderDesc& desc, const void* binary, std::size_t size)
{
    if (shaderStage(desc.shaderType) == vk::ShaderStageFlagBits{}) {
        context.error("could not create shader '{}': it must have exactly one stage", desc.debugName);
        return nullptr;
    }
    // Checks the size only; the contents are not inspected here. 10 bytes are refused since they
    // are not whole 32-bit words.
    if (binary == nullptr || size == 0 || size % 4 != 0) {
        context.error("could not create shader '{}': {} bytes are no SPIR-V code", desc.debugName, size);
        return nullptr;
    }
    // SPIR-V is read as 32-bit words; copy so the caller's bytes need no alignment.
    std::vector<std::uint32_t> words(size / 4);
    std::copy_n(static_cast<const std::byte*>(binary), size, reinterpret_cast<std::byte*>(words.data()));
    // The code size is given in bytes, although the code is passed as words.
    const vk::ShaderModuleCreateInfo info({}, size, words.data());
    vk::ShaderModule module;
    const vk::Result result = context.device.createShaderModule(&info, nullptr, &module);
    if (result != vk::Result::eSuccess) {
        context.error("could not create shader '{}': {}", desc.debugName, resultName(result));
        return nullptr;
    }
    context.setName(module, desc.debugName);
    return makeObject<Shader>(context, desc, module);
}

InputLayout::InputLayout(Context& context, std::vector<VertexAttributeDesc> attributeDescs,
                         std::vector<vk::VertexInputBindingDescription> bindingDescs,
                         std::vector<vk::VertexInputAttributeDescription> locationDescs)
    : DeviceObject(context),
      attributes(std::move(attributeDescs)),
      bindings(std::move(bindingDescs)),
      locations(std::move(locationDescs))
{
}

RefCountPtr<InputLayout> createInputLayout(Context& context, const VertexAttributeDesc* attributes, std::uint32_t count)
{
    // A null pointer with a count of 0 is allowed and gives an empty layout, for pipelines that
    // read no vertex buffers.
    if (attributes == nullptr && count != 0) {
        context.error("could not create an input layout: no attributes given");
        return nullptr;
    }
    std::vector<vk::VertexInputBindingDescription> bindings;
    std::vector<vk::VertexInputAttributeDescription> locations;
    // Runs on across all attributes, so the order of the descriptions decides the shader
    // locations. Reordering them, or changing an array size, shifts every location that follows.
    std::uint32_t location = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const VertexAttributeDesc& attribute = attributes[i];
        const FormatInfo& format = getFormatInfo(attribute.format);
        // An array size of 0 would silently take no location, so it is refused along with depth
        // and unknown formats.
        if (toVkFormat(attribute.format) == vk::Format::eUndefined || format.hasDepth || attribute.arraySize == 0) {
            context.error("could not create an input layout: attribute '{}' has no vertex format", attribute.name);
            return nullptr;
        }
        const vk::VertexInputRate rate =
            attribute.isInstanced ? vk::VertexInputRate::eInstance : vk::VertexInputRate::eVertex;
        auto binding = std::find_if(bindings.begin(), bindings.end(), [&](const vk::VertexInputBindingDescription& b) {
            return b.binding == attribute.bufferIndex;
        });
        if (binding == bindings.end()) {
            // The first attribute of a slot fixes its stride and step rate. Vulkan keeps both per
            // binding, not per attribute, so later attributes of the slot must agree.
            bindings.emplace_back(attribute.bufferIndex, attribute.elementStride, rate);
        } else if (binding->stride != attribute.elementStride || binding->inputRate != rate) {
            context.error("could not create an input layout: attribute '{}' disagrees with the other attributes of "
                          "buffer slot {} on stride or per-instance stepping",
                          attribute.name, attribute.bufferIndex);
            return nullptr;
        }
        for (std::uint32_t element = 0; element < attribute.arraySize; ++element) {
            // Elements are tightly packed: an array of 3 with 16-byte elements at offset 16 takes
            // three consecutive locations at offsets 16, 32 and 48.
            locations.emplace_back(location++, attribute.bufferIndex, toVkFormat(attribute.format),
                                   attribute.offset + element * format.bytesPerBlock);
        }
    }
    return makeObject<InputLayout>(context, std::vector<VertexAttributeDesc>(attributes, attributes + count),
                                   std::move(bindings), std::move(locations));
}

} // namespace orvane::gpu::vulkan
