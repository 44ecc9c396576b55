#pragma once

// Binding sets and descriptor tables: the resources a shader reads through one
// descriptor set. A binding set fills a plain binding layout once, at creation, and
// never changes; it holds its resources until it goes. A command list that binds
// one tracks the states of its textures and buffers (shader resource, constant
// buffer) and keeps it alive until the submission completes.
//
// A descriptor table fills a bindless layout entry by entry (IDevice::
// writeDescriptorTable) up to its capacity (IDevice::resizeDescriptorTable) and
// holds the resource of every entry until the entry is written again; a resource
// replaced that way stays alive until everything submitted so far has completed.
// Command lists do not track the states of a table's contents: whatever writes them
// returns them to the state they are sampled in (keep-initial-state textures do so
// by themselves). A descriptor table is bound like a binding set (GraphicsState).
//
// Descriptions are plain data; the pointers in an item are not references until a
// set or table is made from it.

#include <cstdint>
#include <vector>

#include <orvane/gpu/BindingLayout.h>
#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/Sampler.h>
#include <orvane/gpu/Texture.h>

namespace orvane::gpu {

// Bytes of a buffer; a size of 0 reaches to the end of the buffer.
struct BufferRange {
    std::uint64_t byteOffset = 0;
    std::uint64_t byteSize = 0;
    friend bool operator==(const BufferRange&, const BufferRange&) = default;
};

struct BindingSetItem {
    IResource* resourceHandle = nullptr;
    std::uint32_t slot = 0; // the layout's slot; in a descriptor table, the entry
    std::uint32_t arrayElement = 0; // within an array item (sampler arrays)
    ResourceType type = ResourceType::Unknown;
    Format format = Format::UNKNOWN; // Texture_SRV: the view's format; UNKNOWN: the texture's
    TextureSubresourceSet subresources = AllSubresources; // Texture_SRV
    BufferRange range; // buffers; PushConstants: byteSize is the block's size

    static BindingSetItem Texture_SRV(std::uint32_t slot, ITexture* texture, Format format = Format::UNKNOWN,
                                      TextureSubresourceSet subresources = AllSubresources)
    {
        BindingSetItem item;
        item.resourceHandle = texture;
        item.slot = slot;
        item.type = ResourceType::Texture_SRV;
        item.format = format;
        item.subresources = subresources;
        return item;
    }
    static BindingSetItem StructuredBuffer_SRV(std::uint32_t slot, IBuffer* buffer, BufferRange range = {})
    {
        return bufferItem(slot, buffer, ResourceType::StructuredBuffer_SRV, range);
    }
    static BindingSetItem ConstantBuffer(std::uint32_t slot, IBuffer* buffer, BufferRange range = {})
    {
        return bufferItem(slot, buffer, ResourceType::ConstantBuffer, range);
    }
    static BindingSetItem Sampler(std::uint32_t slot, ISampler* sampler)
    {
        BindingSetItem item;
        item.resourceHandle = sampler;
        item.slot = slot;
        item.type = ResourceType::Sampler;
        return item;
    }
    static BindingSetItem PushConstants(std::uint32_t slot, std::uint32_t byteSize)
    {
        BindingSetItem item;
        item.slot = slot;
        item.type = ResourceType::PushConstants;
        item.range.byteSize = byteSize;
        return item;
    }
    BindingSetItem& setArrayElement(std::uint32_t value)
    {
        arrayElement = value;
        return *this;
    }
    friend bool operator==(const BindingSetItem&, const BindingSetItem&) = default;

private:
    static BindingSetItem bufferItem(std::uint32_t slot, IBuffer* buffer, ResourceType type, BufferRange range)
    {
        BindingSetItem item;
        item.resourceHandle = buffer;
        item.slot = slot;
        item.type = type;
        item.range = range;
        return item;
    }
};

struct BindingSetDesc {
    std::vector<BindingSetItem> bindings;

    BindingSetDesc& addItem(const BindingSetItem& item)
    {
        bindings.push_back(item);
        return *this;
    }
};

class IBindingSet : public IResource {
public:
    // Null for a descriptor table.
    virtual const BindingSetDesc* getDesc() const = 0;
    virtual IBindingLayout* getLayout() const = 0;
};

class IDescriptorTable : public IBindingSet {
public:
    // Entries 0 to capacity - 1 may be written.
    virtual std::uint32_t getCapacity() const = 0;
};

using BindingSetHandle = RefCountPtr<IBindingSet>;
using DescriptorTableHandle = RefCountPtr<IDescriptorTable>;

} // namespace orvane::gpu
