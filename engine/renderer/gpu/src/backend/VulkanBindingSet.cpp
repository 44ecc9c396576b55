/*
 * Allocates descriptor sets and fills them with the resources shaders read. Both kinds of owner go
 * through allocateSet for a pool of their own and through DescriptorWrites, which checks items one
 * by one and sends them to Vulkan together. A binding set is written once, before its object
 * exists, and then holds references to its resources. A descriptor table can be rewritten and
 * resized: its mutex guards the current storage, replaced resources go to the queue for later
 * release, and a resize swaps in a whole new storage.
 */
#include "VulkanBindingSet.h"

#include <algorithm>

#include "VulkanBuffer.h"
#include "VulkanQueue.h"
#include "VulkanSampler.h"
#include "VulkanTexture.h"

namespace orvane::gpu::vulkan {
namespace {

// A pool for exactly one set of the layout.
std::pair<vk::DescriptorPool, vk::DescriptorSet> allocateSet(Context& context, const BindingLayout& layout)
{
    const std::vector<vk::DescriptorPoolSize> sizes = layout.poolSizes();
    // A layout without descriptors yields null handles and no error. Callers that accept such
    // layouts must compare with the layout's entries to tell this from a failure.
    if (sizes.empty()) {
        return {};
    }
    // Vulkan requires the update-after-bind flag on the pool whenever the layout has it. The pool
    // does not allow freeing single sets, so the set goes when its pool is destroyed.
    const vk::DescriptorPoolCreateInfo poolInfo(
        layout.updateAfterBind ? vk::DescriptorPoolCreateFlagBits::eUpdateAfterBind : vk::DescriptorPoolCreateFlags{},
        1, sizes);
    vk::DescriptorPool pool;
    vk::Result result = context.device.createDescriptorPool(&poolInfo, nullptr, &pool);
    if (result != vk::Result::eSuccess) {
        context.error("could not create a descriptor pool: {}", resultName(result));
        return {};
    }
    const vk::DescriptorSetAllocateInfo setInfo(pool, layout.layout);
    vk::DescriptorSet set;
    result = context.device.allocateDescriptorSets(&setInfo, &set);
    if (result != vk::Result::eSuccess) {
        context.error("could not allocate a descriptor set: {}", resultName(result));
        context.device.destroyDescriptorPool(pool);
        return {};
    }
    return {pool, set};
}

ResourceStates bufferState(ResourceType type)
{
    return type == ResourceType::ConstantBuffer ? ResourceStates::ConstantBuffer : ResourceStates::ShaderResource;
}

} // namespace

DescriptorWrites::DescriptorWrites(Context& context, vk::DescriptorSet set) : context_(context), set_(set) {}

// Only records the write; Vulkan sees it in submit(). The entry must have been looked up with the
// item's own type, because the descriptor type comes from the entry while the cast of the resource
// follows item.type. After a refusal the earlier writes are still recorded, and it is up to the
// caller whether to submit them.
bool DescriptorWrites::add(const LayoutEntry& entry, std::uint32_t element, const BindingSetItem& item,
                           std::string_view owner)
{
    const auto refuse = [&](std::string_view why) {
        context_.error("{}: {} at slot {}: {}", owner, resourceTypeName(item.type), item.slot, why);
        return false;
    };
    if (element >= entry.count) {
        return refuse(fmt::format("element {} lies outside the array of {}", element, entry.count));
    }
    if (item.resourceHandle == nullptr) {
        return refuse("no resource");
    }
    vk::WriteDescriptorSet write(set_, entry.binding, element, 1, entry.descriptorType);
    switch (item.type) {
    case ResourceType::Texture_SRV: {
        auto& texture = *static_cast<Texture*>(item.resourceHandle);
        if (!texture.desc.isShaderResource) {
            return refuse(fmt::format("texture '{}' was not created as a shader resource", texture.desc.debugName));
        }
        const vk::ImageView view = texture.view(item.subresources, item.format, ViewUse::Sampled);
        if (!view) {
            return refuse(fmt::format("no view of texture '{}'", texture.desc.debugName));
        }
        // The write keeps a pointer to this element. A deque does not move its elements when it
        // grows at the end, whereas a vector could and would leave earlier writes dangling. The
        // layout named here is the one the image must be in when a shader reads it.
        write.setPImageInfo(&images_.emplace_back(vk::Sampler(), view, vk::ImageLayout::eShaderReadOnlyOptimal));
        break;
    }
    case ResourceType::ConstantBuffer:
    case ResourceType::StructuredBuffer_SRV: {
        auto& buffer = *static_cast<Buffer*>(item.resourceHandle);
        const BufferDesc& desc = buffer.desc;
        const bool constant = item.type == ResourceType::ConstantBuffer;
        // The storage condition mirrors the one in usageFor, which gives such buffers storage
        // usage. The two must change together, or Vulkan would be handed a buffer lacking the
        // usage its descriptor needs.
        const bool usable =
            constant ? desc.isConstantBuffer : desc.structStride != 0 || desc.canHaveRawViews || desc.canHaveUAVs;
        if (!usable || !buffer.hasMemory()) {
            return refuse(fmt::format("buffer '{}' was not created for this use or has no memory", desc.debugName));
        }
        const std::uint64_t offset = item.range.byteOffset;
        // A byteSize of 0 means the rest of the buffer: offset 64 in a buffer of 256 bytes gives
        // 192. An offset past the end skips the subtraction, which would wrap around, and is
        // refused below.
        const std::uint64_t size =
            item.range.byteSize != 0 || offset > desc.byteSize ? item.range.byteSize : desc.byteSize - offset;
        const std::uint64_t alignment = constant ? context_.limits.minUniformBufferOffsetAlignment
                                                 : context_.limits.minStorageBufferOffsetAlignment;
        // Testing the offset first keeps the subtraction from wrapping, and comparing size with
        // what is left avoids an overflow in offset + size. An offset equal to the buffer's size
        // leaves a size of 0 and is refused too. With an alignment of 256, offset 128 is refused.
        if (offset > desc.byteSize || size == 0 || size > desc.byteSize - offset || offset % alignment != 0 ||
            (constant && size > context_.limits.maxUniformBufferRange)) {
            return refuse(fmt::format("range {}+{} does not fit buffer '{}' of {} bytes (offsets in multiples of {})",
                                      offset, size, desc.debugName, desc.byteSize, alignment));
        }
        write.setPBufferInfo(&buffers_.emplace_back(buffer.buffer, offset, size));
        break;
    }
    case ResourceType::Sampler:
        write.setPImageInfo(&images_.emplace_back(static_cast<Sampler*>(item.resourceHandle)->sampler));
        break;
    case ResourceType::Unknown:
    case ResourceType::PushConstants:
        return refuse("not a descriptor");
    }
    writes_.push_back(write);
    return true;
}

// The recorded writes are not cleared, so a second call would make the same writes again.
void DescriptorWrites::submit()
{
    if (!writes_.empty()) {
        context_.device.updateDescriptorSets(writes_, {});
    }
}

BindingSet::BindingSet(Context& context, const BindingSetDesc& setDesc, RefCountPtr<BindingLayout> setLayout,
                       vk::DescriptorPool descriptorPool, vk::DescriptorSet descriptorSet,
                       std::vector<BoundTexture> boundTextures, std::vector<BoundBuffer> boundBuffers)
    : DeviceObject(context),
      desc(setDesc),
      layout(std::move(setLayout)),
      pool(descriptorPool),
      set(descriptorSet),
      textures(std::move(boundTextures)),
      buffers(std::move(boundBuffers)),
      resources_([&] {
          // The description and the texture and buffer lists hold plain pointers; these references
          // keep what they point to alive as long as the set.
          std::vector<RefCountPtr<IResource>> held;
          for (const BindingSetItem& item : setDesc.bindings) {
              held.emplace_back(item.resourceHandle);
          }
          return held;
      }())
{
}

BindingSet::~BindingSet()
{
    if (pool) {
        context_.device.destroyDescriptorPool(pool);
    }
}

RefCountPtr<BindingSet> createBindingSet(Context& context, const BindingSetDesc& desc, IBindingLayout* layout)
{
    auto* plain = static_cast<BindingLayout*>(layout);
    // getDesc() is null for a bindless layout, so this one check covers both a missing and a
    // bindless layout.
    if (plain == nullptr || plain->getDesc() == nullptr) {
        context.error("could not create a binding set: it needs a plain binding layout");
        return nullptr;
    }
    const auto [pool, set] = allocateSet(context, *plain);
    // A null pool is a failure only if the layout has entries. allocateSet has reported it by
    // then.
    if (!pool && !plain->entries.empty()) {
        return nullptr;
    }
    DescriptorWrites writes(context, set);
    std::vector<BoundTexture> textures;
    std::vector<BoundBuffer> buffers;
    for (const BindingSetItem& item : desc.bindings) {
        if (item.type == ResourceType::PushConstants) {
            continue;
        }
        const LayoutEntry* entry = plain->entry(item.type, item.slot);
        // A failed add() has already reported its reason, so the message below is kept for the
        // case where no entry was found.
        const bool written =
            entry != nullptr && writes.add(*entry, item.arrayElement, item, "could not create a binding set");
        if (!written) {
            if (entry == nullptr) {
                context.error("could not create a binding set: the layout has no {} at slot {}",
                              resourceTypeName(item.type), item.slot);
            }
            // No object owns the pool yet, so it has to be destroyed by hand. The writes recorded
            // so far are dropped without reaching Vulkan.
            if (pool) {
                context.device.destroyDescriptorPool(pool);
            }
            return nullptr;
        }
        // Samplers have no resource state, so they appear in neither list; they are still kept
        // alive through the set's references.
        if (item.type == ResourceType::Texture_SRV) {
            textures.push_back({static_cast<Texture*>(item.resourceHandle), item.subresources});
        } else if (item.type != ResourceType::Sampler) {
            buffers.push_back({static_cast<Buffer*>(item.resourceHandle), bufferState(item.type)});
        }
    }
    writes.submit();
    return makeObject<BindingSet>(context, desc, RefCountPtr<BindingLayout>(plain), pool, set, std::move(textures),
                                  std::move(buffers));
}

// The capacity only sizes the bookkeeping here. The Vulkan set itself has room for the layout's
// full array, because allocateSet works from the entries' counts.
DescriptorStorage::DescriptorStorage(Context& owner, vk::DescriptorPool descriptorPool, vk::DescriptorSet descriptorSet,
                                     std::uint32_t capacity)
    : context(owner),
      pool(descriptorPool),
      set(descriptorSet),
      entries(capacity)
{
}

DescriptorStorage::~DescriptorStorage()
{
    context.device.destroyDescriptorPool(pool);
}

// storage_ must be initialised after layout_, because allocate() reads the layout. The table
// starts with capacity 0, so resize() has to run before any write can succeed.
DescriptorTable::DescriptorTable(Context& context, Queue& queue, RefCountPtr<BindingLayout> layout)
    : DeviceObject(context),
      queue_(queue),
      layout_(std::move(layout)),
      storage_(allocate(0))
{
}

// Takes no lock itself: resize() calls it with mutex_ held, and the constructor before the table
// can be shared.
RefCountPtr<DescriptorStorage> DescriptorTable::allocate(std::uint32_t capacity)
{
    const auto [pool, set] = allocateSet(context_, *layout_);
    if (!pool) {
        return nullptr;
    }
    return makeObject<DescriptorStorage>(context_, pool, set, capacity);
}

std::uint32_t DescriptorTable::getCapacity() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(storage_->entries.size());
}

// The returned reference keeps this storage, its pool and its resources alive even if resize()
// replaces it right afterwards.
RefCountPtr<DescriptorStorage> DescriptorTable::storage() const
{
    std::lock_guard lock(mutex_);
    return storage_;
}

// In a table the item's slot is the array index, and the type alone chooses the array. With
// capacity 8, slot 7 is accepted and slot 8 refused, even if the layout's array is longer.
bool DescriptorTable::write(const BindingSetItem& item)
{
    std::lock_guard lock(mutex_);
    const LayoutEntry* entry = layout_->entry(item.type, item.slot);
    if (entry == nullptr || item.slot >= storage_->entries.size()) {
        context_.error("writeDescriptorTable: entry {} ({}) lies outside the table's capacity of {} or its layout",
                       item.slot, resourceTypeName(item.type), storage_->entries.size());
        return false;
    }
    DescriptorWrites writes(context_, storage_->set);
    // Returning before the bookkeeping changes keeps the entry in step with what the descriptor
    // still shows.
    if (!writes.add(*entry, item.slot, item, "writeDescriptorTable")) {
        return false;
    }
    writes.submit();
    DescriptorStorage::Entry& slot = storage_->entries[item.slot];
    if (slot.resource.get() != item.resourceHandle) {
        // A running submission may still read the former resource.
        queue_.retire(std::move(slot.resource));
        slot.resource = item.resourceHandle;
    }
    // Stored even when the resource is the same, since the range, format or subresources may
    // differ; resize() repeats the write from this copy.
    slot.item = item;
    return true;
}

void DescriptorTable::resize(std::uint32_t capacity, bool keepContents)
{
    std::lock_guard lock(mutex_);
    // Every entry of a bindless layout has the same count, maxCapacity, so the first stands for
    // all. createBindlessLayout refuses an empty list of register spaces, so there is a first one.
    if (capacity > layout_->entries.front().count) {
        context_.error("resizeDescriptorTable: {} entries exceed the layout's {}", capacity,
                       layout_->entries.front().count);
        return;
    }
    // On failure the old storage stays in place and the table remains usable at its former
    // capacity.
    RefCountPtr<DescriptorStorage> resized = allocate(capacity);
    if (!resized) {
        return;
    }
    if (keepContents) {
        DescriptorWrites writes(context_, resized->set);
        // Shrinking from 8 to 4 keeps entries 0 to 3; growing from 4 to 8 leaves 4 to 7 empty.
        const std::size_t kept = std::min(resized->entries.size(), storage_->entries.size());
        for (std::size_t i = 0; i < kept; ++i) {
            const DescriptorStorage::Entry& entry = storage_->entries[i];
            // A null resource marks an entry not yet written. The lookup may be dereferenced
            // because write() found this type in the same layout, and slot 0 will do because
            // bindless lookups ignore the slot. An entry that can no longer be written is left
            // empty in the new storage.
            if (entry.resource && writes.add(*layout_->entry(entry.item.type, 0), static_cast<std::uint32_t>(i),
                                             entry.item, "resizeDescriptorTable")) {
                // Copied rather than moved, because command lists may still hold the old storage
                // and need its references.
                resized->entries[i] = entry;
            }
        }
        writes.submit();
    }
    storage_ = std::move(resized);
}

RefCountPtr<DescriptorTable> createDescriptorTable(Context& context, Queue& queue, IBindingLayout* layout)
{
    auto* bindless = static_cast<BindingLayout*>(layout);
    if (bindless == nullptr || bindless->getBindlessDesc() == nullptr) {
        context.error("could not create a descriptor table: it needs a bindless layout");
        return nullptr;
    }
    auto table = makeObject<DescriptorTable>(context, queue, RefCountPtr<BindingLayout>(bindless));
    // The constructor cannot return a failure, so a table without storage is dropped here. The
    // other methods rely on this and use storage_ without a null check.
    return table->valid() ? table : nullptr;
}

} // namespace orvane::gpu::vulkan
