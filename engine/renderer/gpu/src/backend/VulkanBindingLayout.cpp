/*
 * Turns binding layout descriptions into Vulkan descriptor set layouts, plus a list of entries
 * saying which binding, array length and descriptor type each item got. The two create functions
 * check the whole description first and call Vulkan last, so a refused description leaves nothing
 * to destroy. The resulting object owns the Vulkan handle; binding sets and tables then look items
 * up with entry() and size their pools with poolSizes(). Push constants get no entry and are read
 * back from the kept description.
 */
#include "VulkanBindingLayout.h"

#include <algorithm>
#include <map>

#include "VulkanShader.h"

namespace orvane::gpu::vulkan {
namespace {

// Empty for types that are not descriptors, which createBindingLayout turns into an error.
// createBindlessLayout dereferences the result unchecked, because by then it has let only textures
// and samplers through.
std::optional<vk::DescriptorType> descriptorType(ResourceType type)
{
    switch (type) {
    case ResourceType::Texture_SRV:
        return vk::DescriptorType::eSampledImage;
    case ResourceType::StructuredBuffer_SRV:
        return vk::DescriptorType::eStorageBuffer;
    case ResourceType::ConstantBuffer:
        return vk::DescriptorType::eUniformBuffer;
    case ResourceType::Sampler:
        return vk::DescriptorType::eSampler;
    case ResourceType::Unknown:
    case ResourceType::PushConstants:
        break;
    }
    return std::nullopt;
}

// Shifts the slots of a kind into their own range of binding numbers: with a constant buffer
// offset of 100, slot 2 becomes binding 102. Textures and structured buffers share one offset, so
// they cannot both use the same slot.
std::uint32_t bindingOffset(const VulkanBindingOffsets& offsets, ResourceType type)
{
    switch (type) {
    case ResourceType::Sampler:
        return offsets.sampler;
    case ResourceType::ConstantBuffer:
        return offsets.constantBuffer;
    default:
        return offsets.shaderResource;
    }
}

vk::DescriptorSetLayout makeLayout(Context& context, const std::vector<LayoutEntry>& entries,
                                   vk::ShaderStageFlags stages, bool updateAfterBind, const char* kind)
{
    std::vector<vk::DescriptorSetLayoutBinding> bindings;
    for (const LayoutEntry& entry : entries) {
        bindings.emplace_back(entry.binding, entry.descriptorType, entry.count, stages);
    }
    // Update-after-bind arrays may be rewritten while submissions that do not read
    // the rewritten entries run, and need not be filled.
    using B = vk::DescriptorBindingFlagBits;
    // Vulkan wants one flags element per binding, in the same order. This array and bindingFlags
    // are read through pointers, so both must live until createDescriptorSetLayout returns.
    const std::vector<vk::DescriptorBindingFlags> flags(bindings.size(), B::ePartiallyBound | B::eUpdateAfterBind |
                                                                             B::eUpdateUnusedWhilePending);
    const vk::DescriptorSetLayoutBindingFlagsCreateInfo bindingFlags(flags);
    vk::DescriptorSetLayoutCreateInfo info({}, bindings);
    if (updateAfterBind) {
        // Without this chain a layout gets none of the flags above. A pool for an
        // update-after-bind layout needs the matching pool flag, which allocateSet derives from
        // BindingLayout::updateAfterBind.
        info.setFlags(vk::DescriptorSetLayoutCreateFlagBits::eUpdateAfterBindPool).setPNext(&bindingFlags);
    }
    vk::DescriptorSetLayout layout;
    const vk::Result result = context.device.createDescriptorSetLayout(&info, nullptr, &layout);
    if (result != vk::Result::eSuccess) {
        context.error("could not create a {} binding layout: {}", kind, resultName(result));
        return {};
    }
    return layout;
}

} // namespace

std::string_view resourceTypeName(ResourceType type)
{
    switch (type) {
    case ResourceType::Unknown:
        return "Unknown";
    case ResourceType::Texture_SRV:
        return "Texture_SRV";
    case ResourceType::StructuredBuffer_SRV:
        return "StructuredBuffer_SRV";
    case ResourceType::ConstantBuffer:
        return "ConstantBuffer";
    case ResourceType::Sampler:
        return "Sampler";
    case ResourceType::PushConstants:
        return "PushConstants";
    }
    return "unknown";
}

// Takes over setLayout. Exactly one of plain and bindless must be set: stages() reads bindless_
// unchecked when plain_ is empty, and entry() picks its matching rule by bindless_.
BindingLayout::BindingLayout(Context& context, std::optional<BindingLayoutDesc> plain,
                             std::optional<BindlessLayoutDesc> bindless, vk::DescriptorSetLayout setLayout,
                             std::vector<LayoutEntry> layoutEntries, bool afterBind)
    : DeviceObject(context),
      layout(setLayout),
      entries(std::move(layoutEntries)),
      updateAfterBind(afterBind),
      plain_(std::move(plain)),
      bindless_(std::move(bindless))
{
}

BindingLayout::~BindingLayout()
{
    context_.device.destroyDescriptorSetLayout(layout);
}

// The result points into entries, which is const, so it stays valid for as long as the layout
// lives.
const LayoutEntry* BindingLayout::entry(ResourceType type, std::uint32_t slot) const
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const LayoutEntry& e) {
        return e.type == type && (bindless_ || e.slot == slot);
    });
    return found != entries.end() ? &*found : nullptr;
}

// Adds up array lengths per descriptor type: textures of 1 and 4 elements and one sampler give 5
// sampled images and 1 sampler. A layout without descriptors gives an empty list, which
// allocateSet takes to mean that no pool is needed.
std::vector<vk::DescriptorPoolSize> BindingLayout::poolSizes() const
{
    std::map<vk::DescriptorType, std::uint32_t> counts;
    for (const LayoutEntry& entry : entries) {
        counts[entry.descriptorType] += entry.count;
    }
    std::vector<vk::DescriptorPoolSize> sizes;
    for (const auto& [type, count] : counts) {
        sizes.emplace_back(type, count);
    }
    return sizes;
}

// For push constants an item's size is in bytes, while for descriptors it is the array length.
// Stopping at the first block is enough because createBindingLayout refuses a second one.
std::uint32_t BindingLayout::pushConstantBytes() const
{
    if (!plain_) {
        return 0;
    }
    for (const BindingLayoutItem& item : plain_->bindings) {
        if (item.type == ResourceType::PushConstants) {
            return item.size;
        }
    }
    return 0;
}

vk::ShaderStageFlags BindingLayout::stages() const
{
    return shaderStages(plain_ ? plain_->visibility : bindless_->visibility);
}

RefCountPtr<BindingLayout> createBindingLayout(Context& context, const BindingLayoutDesc& desc)
{
    const vk::ShaderStageFlags stages = shaderStages(desc.visibility);
    if (!stages) {
        context.error("could not create a binding layout: no shader stage sees it");
        return nullptr;
    }
    std::vector<LayoutEntry> entries;
    bool pushConstants = false;
    for (const BindingLayoutItem& item : desc.bindings) {
        if (item.type == ResourceType::PushConstants) {
            // A block of 16 bytes passes if the device limit allows it; 6 bytes fail the word
            // check, and a second block fails whatever its size.
            if (pushConstants || item.size == 0 || item.size % 4 != 0 ||
                item.size > context.limits.maxPushConstantsSize) {
                context.error("could not create a binding layout: push constants must be one block of 4 to {} bytes "
                              "in whole 32-bit words ({} bytes given)",
                              context.limits.maxPushConstantsSize, item.size);
                return nullptr;
            }
            pushConstants = true;
            continue;
        }
        const std::optional<vk::DescriptorType> type = descriptorType(item.type);
        if (!type || item.size == 0) {
            context.error("could not create a binding layout: item {} at slot {} has no type or no elements",
                          resourceTypeName(item.type), item.slot);
            return nullptr;
        }
        // Duplicates are looked for after the offset is added, since all types of a set share one
        // range of binding numbers: sampler slot 1 with offset 10 meets constant buffer slot 11
        // with offset 0.
        const std::uint32_t binding = item.slot + bindingOffset(desc.bindingOffsets, item.type);
        if (std::any_of(entries.begin(), entries.end(), [&](const LayoutEntry& e) { return e.binding == binding; })) {
            context.error("could not create a binding layout: two items use binding {}", binding);
            return nullptr;
        }
        entries.push_back({item.type, item.slot, binding, item.size, *type});
    }
    const vk::DescriptorSetLayout layout = makeLayout(context, entries, stages, false, "plain");
    if (!layout) {
        return nullptr;
    }
    return makeObject<BindingLayout>(context, desc, std::nullopt, layout, std::move(entries), false);
}

RefCountPtr<BindingLayout> createBindlessLayout(Context& context, const BindlessLayoutDesc& desc)
{
    const vk::ShaderStageFlags stages = shaderStages(desc.visibility);
    const rhi::GpuCapabilities& caps = context.rhi.caps();
    if (!stages || desc.maxCapacity == 0 || desc.registerSpaces.empty()) {
        context.error("could not create a bindless layout: it needs a visible stage, a capacity and a register space");
        return nullptr;
    }
    std::vector<LayoutEntry> entries;
    for (const BindingLayoutItem& space : desc.registerSpaces) {
        const bool texture = space.type == ResourceType::Texture_SRV;
        if (!texture && space.type != ResourceType::Sampler) {
            context.error("could not create a bindless layout: register spaces hold textures or samplers, not {}",
                          resourceTypeName(space.type));
            return nullptr;
        }
        // Each register space becomes an array of the full capacity, so the capacity must fit the
        // limit of every type used: 4096 may pass for textures and still be refused for samplers.
        const std::uint32_t limit = texture ? caps.maxBindlessSampledImages : caps.maxBindlessSamplers;
        if (desc.maxCapacity > limit) {
            context.error(
                "could not create a bindless layout: {} {} exceed the {} the GPU offers in the {} bindless mode",
                desc.maxCapacity, texture ? "textures" : "samplers", limit, rhi::toString(caps.bindlessMode));
            return nullptr;
        }
        // The space's slot only chooses the binding here: with firstSlot 2, slot 1 becomes binding
        // 3. Indices within the array come later, from the items written to a table.
        const std::uint32_t binding = desc.firstSlot + space.slot;
        if (std::any_of(entries.begin(), entries.end(), [&](const LayoutEntry& e) { return e.binding == binding; })) {
            context.error("could not create a bindless layout: two register spaces use binding {}", binding);
            return nullptr;
        }
        entries.push_back({space.type, space.slot, binding, desc.maxCapacity, *descriptorType(space.type)});
    }
    const bool updateAfterBind = caps.bindlessMode == rhi::BindlessMode::Full;
    const vk::DescriptorSetLayout layout = makeLayout(context, entries, stages, updateAfterBind, "bindless");
    if (!layout) {
        return nullptr;
    }
    return makeObject<BindingLayout>(context, std::nullopt, desc, layout, std::move(entries), updateAfterBind);
}

} // namespace orvane::gpu::vulkan
