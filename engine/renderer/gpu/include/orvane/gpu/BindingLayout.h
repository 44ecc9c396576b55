#pragma once

// Binding layouts: what a shader finds in one descriptor set. A plain layout lists
// its items (constant buffers, structured buffers, sampled textures, samplers and
// sampler arrays, one block of push constants) by slot; a bindless layout holds one
// large array of descriptors per register space, read through a descriptor table
// (BindingSet.h). A pipeline lists its layouts in set order: the layout at position
// i is descriptor set i, and a layout that names its register space as its
// descriptor set must sit at that position.
//
// Descriptor binding numbers: a plain item's slot plus the offset of its kind
// (bindingOffsets); a bindless register space's slot plus firstSlot. Push constants
// take no binding.
//
// A layout never changes after creation; binding sets, tables and pipelines hold
// the layouts they were made for. Descriptions are plain data.

#include <cstdint>
#include <vector>

#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/Shader.h>

namespace orvane::gpu {

enum class ResourceType : std::uint8_t {
    Unknown,
    Texture_SRV, // a sampled texture
    StructuredBuffer_SRV, // a read-only structured (storage) buffer
    ConstantBuffer, // a uniform buffer
    Sampler,
    PushConstants,
};

struct BindingLayoutItem {
    std::uint32_t slot = 0;
    ResourceType type = ResourceType::Unknown;
    // Array elements; for PushConstants the block's size in bytes.
    std::uint32_t size = 1;

    static BindingLayoutItem Texture_SRV(std::uint32_t slot) { return {slot, ResourceType::Texture_SRV, 1}; }
    static BindingLayoutItem StructuredBuffer_SRV(std::uint32_t slot)
    {
        return {slot, ResourceType::StructuredBuffer_SRV, 1};
    }
    static BindingLayoutItem ConstantBuffer(std::uint32_t slot) { return {slot, ResourceType::ConstantBuffer, 1}; }
    static BindingLayoutItem Sampler(std::uint32_t slot) { return {slot, ResourceType::Sampler, 1}; }
    static BindingLayoutItem PushConstants(std::uint32_t slot, std::uint32_t byteSize)
    {
        return {slot, ResourceType::PushConstants, byteSize};
    }
    BindingLayoutItem& setSize(std::uint32_t value)
    {
        size = value;
        return *this;
    }
    friend bool operator==(const BindingLayoutItem&, const BindingLayoutItem&) = default;
};

// Added to a plain item's slot to give its binding number, by kind.
struct VulkanBindingOffsets {
    std::uint32_t shaderResource = 0; // Texture_SRV, StructuredBuffer_SRV
    std::uint32_t sampler = 0;
    std::uint32_t constantBuffer = 0;
    friend bool operator==(const VulkanBindingOffsets&, const VulkanBindingOffsets&) = default;
};

struct BindingLayoutDesc {
    ShaderType visibility{};
    std::uint32_t registerSpace = 0;
    // The layout is descriptor set `registerSpace`; pipelines must list it there.
    bool registerSpaceIsDescriptorSet = false;
    std::vector<BindingLayoutItem> bindings;
    VulkanBindingOffsets bindingOffsets;
};

struct BindlessLayoutDesc {
    ShaderType visibility{};
    std::uint32_t firstSlot = 0;
    // Descriptors in each register space's array. On a device with the full bindless
    // mode the arrays are update-after-bind and partially bound: entries may be
    // rewritten while submissions that do not read them run, and entries never
    // written may stay so. In the fallback mode they are plain arrays: every entry
    // must be written before a draw reads the table, and a table may only be written
    // while no submission that uses it runs.
    std::uint32_t maxCapacity = 0;
    std::vector<BindingLayoutItem> registerSpaces;
};

class IBindingLayout : public IResource {
public:
    // One of the two is null: a layout is plain or bindless.
    virtual const BindingLayoutDesc* getDesc() const = 0;
    virtual const BindlessLayoutDesc* getBindlessDesc() const = 0;
};

using BindingLayoutHandle = RefCountPtr<IBindingLayout>;

} // namespace orvane::gpu
