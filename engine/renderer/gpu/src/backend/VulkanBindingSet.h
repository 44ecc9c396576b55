#pragma once

// Binding sets and descriptor tables of the Vulkan implementation: one descriptor
// pool and set each, and the resources they show.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/BindingSet.h>

#include "VulkanBindingLayout.h"
#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class Buffer;
class Queue;
class Texture;

// Descriptor writes into one set, gathered and then made in one call.
class DescriptorWrites {
public:
    DescriptorWrites(Context& context, vk::DescriptorSet set);

    // Adds the write of `item` into array element `element` of `entry`; false (and a
    // reported error naming `owner`) when the item does not fit there.
    bool add(const LayoutEntry& entry, std::uint32_t element, const BindingSetItem& item, std::string_view owner);
    void submit();

private:
    Context& context_;
    vk::DescriptorSet set_;
    std::deque<vk::DescriptorImageInfo> images_; // stable addresses for the writes
    std::deque<vk::DescriptorBufferInfo> buffers_;
    std::vector<vk::WriteDescriptorSet> writes_;
};

// What a command list that binds a set moves into which state.
struct BoundTexture {
    Texture* texture = nullptr;
    TextureSubresourceSet subresources;
};
struct BoundBuffer {
    Buffer* buffer = nullptr;
    ResourceStates state = ResourceStates::Unknown;
};

class BindingSet final : public DeviceObject<IBindingSet> {
public:
    BindingSet(Context& context, const BindingSetDesc& desc, RefCountPtr<BindingLayout> layout, vk::DescriptorPool pool,
               vk::DescriptorSet set, std::vector<BoundTexture> textures, std::vector<BoundBuffer> buffers);
    ~BindingSet() override;

    const BindingSetDesc* getDesc() const override { return &desc; }
    IBindingLayout* getLayout() const override { return layout.get(); }

    const BindingSetDesc desc;
    const RefCountPtr<BindingLayout> layout;
    const vk::DescriptorPool pool; // null for a layout without descriptors
    const vk::DescriptorSet set;
    const std::vector<BoundTexture> textures;
    const std::vector<BoundBuffer> buffers;

private:
    const std::vector<RefCountPtr<IResource>> resources_;
};

// Null (and a reported error) when the layout is missing or bindless, or an item
// does not fit it.
RefCountPtr<BindingSet> createBindingSet(Context& context, const BindingSetDesc& desc, IBindingLayout* layout);

// A descriptor table's pool and set with what each entry shows. Replaced as a whole
// when the table is resized; command lists that bound the table hold the storage
// they recorded with.
class DescriptorStorage final : public RefCounted<IResource> {
public:
    DescriptorStorage(Context& context, vk::DescriptorPool pool, vk::DescriptorSet set, std::uint32_t capacity);
    ~DescriptorStorage() override;

    struct Entry {
        BindingSetItem item;
        RefCountPtr<IResource> resource;
    };

    Context& context;
    const vk::DescriptorPool pool;
    const vk::DescriptorSet set;
    std::vector<Entry> entries; // one per entry of the capacity
};

class DescriptorTable final : public DeviceObject<IDescriptorTable> {
public:
    DescriptorTable(Context& context, Queue& queue, RefCountPtr<BindingLayout> layout);

    const BindingSetDesc* getDesc() const override { return nullptr; }
    IBindingLayout* getLayout() const override { return layout_.get(); }
    std::uint32_t getCapacity() const override;

    // False until the first storage could be allocated.
    bool valid() const { return storage_ != nullptr; }
    bool write(const BindingSetItem& item);
    void resize(std::uint32_t capacity, bool keepContents);
    // The storage a command list binds now; thread-safe.
    RefCountPtr<DescriptorStorage> storage() const;

private:
    RefCountPtr<DescriptorStorage> allocate(std::uint32_t capacity);

    Queue& queue_;
    const RefCountPtr<BindingLayout> layout_;
    mutable std::mutex mutex_; // guards the storage and every write into it
    RefCountPtr<DescriptorStorage> storage_;
};

// Null (and a reported error) unless `layout` is a bindless layout.
RefCountPtr<DescriptorTable> createDescriptorTable(Context& context, Queue& queue, IBindingLayout* layout);

} // namespace orvane::gpu::vulkan
