/*
 * Hands out integer indices for textures, in one of two ways set by the device's bindless mode. In
 * Full mode, registration writes the texture into one large descriptor table at the index it
 * returns. In the fallback, a texture that classFor finds copyable is scaled into a layer of an
 * array for its format, the tables hold just those arrays, and other textures get an index in the
 * direct range without a descriptor here. flush() picks and rewrites a frame's table; from then
 * until endFrame(), copied classes take no new textures. One mutex guards the stores, the current
 * table and the flushed flag.
 */
#include <orvane/frame/BindlessTable.h>

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/core/Log.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "BindlessSlots.h"

namespace orvane::render {
namespace {

// The position in this list is the BindlessClass value: classFor casts one to the other, and the
// names below and Impl::stores use the same order, so they must be changed together.
constexpr std::array<gpu::Format, kBindlessCopiedClasses> kClassFormats{
    gpu::Format::SRGBA8_UNORM, gpu::Format::RGBA8_UNORM, gpu::Format::RGBA16_FLOAT};
constexpr std::array<const char*, kBindlessCopiedClasses> kClassNames{"BindlessColor", "BindlessData", "BindlessHdr"};

// Which class stores a texture viewed in `format`: a class of its own format when
// the table can copy it (a plain 2D texture only sampled, in its own format, whose
// state every command list knows), the direct range otherwise.
BindlessClass classFor(const gpu::TextureDesc& desc, gpu::Format format)
{
    const bool copyable = (format == gpu::Format::UNKNOWN || format == desc.format) && !desc.isRenderTarget &&
                          !desc.isUAV && desc.keepInitialState && desc.dimension == gpu::TextureDimension::Texture2D &&
                          desc.arraySize == 1 && desc.sampleCount == 1;
    // A copyable texture whose format is not in the list drops out of the loop and lands in the
    // direct range too.
    for (std::uint32_t i = 0; copyable && i < kBindlessCopiedClasses; ++i) {
        if (desc.format == kClassFormats[i]) {
            return BindlessClass(i);
        }
    }
    return BindlessClass::Direct;
}

// Levels of a full chain down to one texel: a size of 256 has bit width 9, for 256, 128 and so on
// to 1. A size of 0 counts as 1, so the result is at least 1.
std::uint32_t mipCount(std::uint32_t size)
{
    return static_cast<std::uint32_t>(std::bit_width(std::max(size, 1u)));
}

// The level of `source` to scale into a level `size` texels wide: the smallest one
// still at least that large, so the blit only ever shrinks by less than half (level
// 0 when the source is smaller).
std::uint32_t sourceLevelFor(const gpu::TextureDesc& source, std::uint32_t size)
{
    // The longer side decides. For a 1024 x 512 source with a full chain and a size of 256, level
    // 1 (512) and level 2 (256) still qualify and level 3 (128) does not, so the result is 2.
    std::uint32_t level = 0;
    while (level + 1 < source.mipLevels &&
           std::max(source.width >> (level + 1), source.height >> (level + 1)) >= size) {
        ++level;
    }
    return level;
}

gpu::TextureSlice sliceOf(std::uint32_t mipLevel, std::uint32_t arraySlice)
{
    gpu::TextureSlice slice;
    slice.mipLevel = mipLevel;
    slice.arraySlice = arraySlice;
    return slice;
}

} // namespace

// Where a range of indices keeps its textures: the class array (fallback, copied
// classes), the slots and the registered textures by slot. A field of
// BindlessTable::Impl, which has linkage: outside the anonymous namespace.
struct BindlessClassStore {
    // Both members get the same capacity up front, so a slot handed out by `slots` can index
    // `textures` directly.
    explicit BindlessClassStore(std::uint32_t capacity) : slots(capacity), textures(capacity) {}

    gpu::TextureHandle array; // copied classes only
    // Layers that `array` has now. It can be smaller than the slot capacity: copyIntoLayer grows
    // the array when a slot beyond it is first used.
    std::uint32_t layers = 0;
    BindlessSlots slots;
    // Holds a handle to a registered texture until releaseTexture clears it, also for copied
    // classes, so that texture() can give the original back.
    std::vector<gpu::TextureHandle> textures;
};

struct BindlessTable::Impl {
    Impl(gpu::IDevice* device, BindlessFallbackOptions options)
        : device(device),
          mode(device->getNativeDevice().caps().bindlessMode),
          options(options)
    {
    }

    gpu::TextureHandle createClassArray(std::uint32_t index, std::uint32_t layers) const;
    void grow(gpu::ICommandList& list, BindlessClassStore& store, std::uint32_t index, std::uint32_t layers,
              std::uint32_t written) const;
    void copyIntoLayer(BindlessClassStore& store, std::uint32_t index, std::uint32_t layer, gpu::ITexture* source);
    void writeClasses(gpu::IDescriptorTable* table) const;
    BindlessClassStore* storeOf(std::uint32_t index, std::uint32_t& slot);

    gpu::IDevice* device;
    const rhi::BindlessMode mode;
    BindlessFallbackOptions options;
    gpu::BindingLayoutHandle layout;
    std::vector<gpu::DescriptorTableHandle> tables; // one, or one per frame slot
    // Mutable because const accessors such as table() and texture() lock it as well.
    mutable std::mutex mutex;
    // Full mode: one store of kBindlessCapacity; fallback: the copied classes, then
    // the direct range.
    std::vector<BindlessClassStore> stores;
    // One list, opened again for each copied registration. Two registrations must not record at
    // once, which the mutex sees to.
    gpu::CommandListHandle copies; // fallback: the copies into class layers
    // Stays 0 in Full mode, where flush() returns early, so table() then gives the single table.
    std::uint32_t current = 0; // the table of the frame being recorded
    bool flushed = false; // fallback: between flush() and endFrame()
};

// The order matters: the options are clamped before stores and arrays take their sizes from them,
// and the class arrays exist before the tables, because writeClasses reads them.
BindlessTable::BindlessTable(gpu::IDevice* device, std::uint32_t frameSlots, BindlessFallbackOptions options)
    : impl_(std::make_unique<Impl>(device, options))
{
    Impl& m = *impl_;
    const bool fallback = m.mode == rhi::BindlessMode::Fallback;
    const rhi::GpuCapabilities& caps = device->getNativeDevice().caps();
    m.options.classSize = std::clamp(m.options.classSize, 1u, caps.maxImageDimension2D);
    // A layer number must stay below kBindlessClassLayers, since an index is class *
    // kBindlessClassLayers + layer and a larger one would run into the next class. The initial
    // layer count is clamped last, as this limit is its upper bound.
    m.options.layerLimit =
        std::clamp(m.options.layerLimit, 1u, std::min(kBindlessClassLayers, caps.maxImageArrayLayers));
    m.options.initialLayers = std::clamp(m.options.initialLayers, 1u, m.options.layerLimit);

    gpu::BindlessLayoutDesc desc;
    desc.visibility = gpu::ShaderType::All;
    desc.firstSlot = 0;
    // The fallback needs one descriptor per class array, however many textures are registered.
    desc.maxCapacity = fallback ? kBindlessCopiedClasses : kBindlessCapacity;
    desc.registerSpaces = {gpu::BindingLayoutItem::Texture_SRV(1)};
    m.layout = device->createBindlessLayout(desc);
    if (!m.layout) {
        throw rhi::VulkanError("could not create the bindless descriptor layout", VK_ERROR_INITIALIZATION_FAILED);
    }
    if (fallback) {
        m.copies = device->createCommandList();
        if (!m.copies) {
            throw rhi::VulkanError("could not create the bindless descriptor table", VK_ERROR_INITIALIZATION_FAILED);
        }
        m.copies->open();
        for (std::uint32_t i = 0; i < kBindlessCopiedClasses; ++i) {
            BindlessClassStore& store = m.stores.emplace_back(m.options.layerLimit);
            // With `written` equal to the layer count no layer is left out, so the whole new array
            // is cleared. The store has no layers yet, so nothing is copied.
            m.grow(*m.copies, store, i, m.options.initialLayers, m.options.initialLayers);
        }
        m.copies->close();
        device->executeCommandList(m.copies);
        // Must come after the copied classes: registerTexture and storeOf use the class number as
        // the position in `stores`.
        m.stores.emplace_back(kBindlessClassLayers); // the direct range
    } else {
        m.stores.emplace_back(kBindlessCapacity);
    }
    // The fallback rewrites a table at each flush(), so frame slots get a table each. At least one
    // is made, since table() and flush() index into the list.
    for (std::uint32_t i = 0; i < (fallback ? std::max(frameSlots, 1u) : 1u); ++i) {
        gpu::DescriptorTableHandle table = device->createDescriptorTable(m.layout);
        if (!table) {
            throw rhi::VulkanError("could not create the bindless descriptor table", VK_ERROR_INITIALIZATION_FAILED);
        }
        device->resizeDescriptorTable(table, desc.maxCapacity, false);
        if (fallback) {
            // Plain tables must be whole before a draw may bind them.
            m.writeClasses(table);
        }
        m.tables.push_back(std::move(table));
    }
}

BindlessTable::~BindlessTable() = default;

// Makes the array with a full mip chain, because copyIntoLayer fills a layer level by level down
// to one texel. Throws instead of returning null, so callers use the result unchecked.
gpu::TextureHandle BindlessTable::Impl::createClassArray(std::uint32_t index, std::uint32_t layers) const
{
    gpu::TextureDesc desc;
    desc.width = desc.height = options.classSize;
    desc.arraySize = layers;
    desc.mipLevels = mipCount(options.classSize);
    desc.format = kClassFormats[index];
    desc.dimension = gpu::TextureDimension::Texture2DArray;
    desc.debugName = kClassNames[index];
    desc.initialState = gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    gpu::TextureHandle array = device->createTexture(desc);
    if (!array) {
        throw rhi::VulkanError(std::string("could not create the bindless texture class ") + kClassNames[index],
                               VK_ERROR_OUT_OF_DEVICE_MEMORY);
    }
    return array;
}

// Records the move of a class into a new array of `layers` layers: the old layers
// copied, the new ones cleared to transparent black but for `written`, which the
// caller writes next (two writes without a barrier between them would race).
void BindlessTable::Impl::grow(gpu::ICommandList& list, BindlessClassStore& store, std::uint32_t index,
                               std::uint32_t layers, std::uint32_t written) const
{
    // Created before the store is touched: if this throws, the store still has its old array and
    // layer count.
    gpu::TextureHandle array = createClassArray(index, layers);
    const std::uint32_t mips = array->getDesc().mipLevels;
    for (std::uint32_t layer = 0; layer < store.layers; ++layer) {
        for (std::uint32_t mip = 0; mip < mips; ++mip) {
            list.copyTexture(array, sliceOf(mip, layer), store.array, sliceOf(mip, layer));
        }
    }
    const auto clear = [&](std::uint32_t first, std::uint32_t end) {
        if (first < end) {
            list.clearTextureFloat(array, gpu::TextureSubresourceSet(0, mips, first, end - first), gpu::Color(0.0f));
        }
    };
    // Growing from 8 to 16 layers with `written` 10 clears 8 and 9, then 11 to 15. With `written`
    // 8 the first range is empty and the second is 9 to 15.
    const std::uint32_t skipped = std::clamp(written, store.layers, layers);
    clear(store.layers, skipped);
    clear(std::max(skipped + 1, store.layers), layers);
    // The descriptor tables still refer to the previous array until writeClasses runs on them
    // again.
    store.array = std::move(array);
    store.layers = layers;
}

// Fills all levels of one layer from `source`, growing the array first if the layer does not exist
// yet. It opens, closes and submits the shared list itself, so the caller must hold the mutex and
// the list must be closed.
void BindlessTable::Impl::copyIntoLayer(BindlessClassStore& store, std::uint32_t index, std::uint32_t layer,
                                        gpu::ITexture* source)
{
    copies->open();
    if (layer >= store.layers) {
        // Doubling keeps the copying of old layers rare. From 8 layers, layer 8 asks for 16, or
        // gets 12 if that is the limit. The limit is enough for the layer, as the slots were
        // created with that same capacity.
        grow(*copies, store, index, std::min(std::max(store.layers * 2, layer + 1), options.layerLimit), layer);
    }
    const gpu::TextureDesc& from = source->getDesc();
    const std::uint32_t mips = store.array->getDesc().mipLevels;
    for (std::uint32_t mip = 0; mip < mips; ++mip) {
        // Width of this level in the class array: with a class size of 256, level 3 is 32 texels
        // wide. The source level is chosen anew for each one.
        const std::uint32_t size = std::max(options.classSize >> mip, 1u);
        copies->blitTexture(store.array, sliceOf(mip, layer), source, sliceOf(sourceLevelFor(from, size), 0));
    }
    copies->close();
    device->executeCommandList(copies);
}

// Puts the array of class i at descriptor i. A table has to go through here again after a class
// has grown, or it keeps the old array.
void BindlessTable::Impl::writeClasses(gpu::IDescriptorTable* table) const
{
    for (std::uint32_t i = 0; i < kBindlessCopiedClasses; ++i) {
        device->writeDescriptorTable(table, gpu::BindingSetItem::Texture_SRV(i, stores[i].array));
    }
}

// Splits an index into its store and the slot there. In Full mode the slot is the index itself,
// and an index past the capacity gives null. The fallback undoes the sum made in registerTexture
// by division and remainder. The slot may be free: callers find that out from `slots`.
BindlessClassStore* BindlessTable::Impl::storeOf(std::uint32_t index, std::uint32_t& slot)
{
    if (mode == rhi::BindlessMode::Full) {
        slot = index;
        return index < kBindlessCapacity ? &stores.front() : nullptr;
    }
    const auto bindlessClass = static_cast<std::uint32_t>(classOf(index));
    slot = index % kBindlessClassLayers;
    return bindlessClass < stores.size() ? &stores[bindlessClass] : nullptr;
}

// Meant for fallback indices: 2 * kBindlessClassLayers + 5 is layer 5 of class 2. An index from
// Full mode carries no class.
BindlessClass BindlessTable::classOf(std::uint32_t index)
{
    const std::uint32_t bindlessClass = index / kBindlessClassLayers;
    return bindlessClass <= std::uint32_t(BindlessClass::Direct) ? BindlessClass(bindlessClass) : BindlessClass::Direct;
}

// A number of textures, not a bound on indices: in the fallback the class ranges start
// kBindlessClassLayers apart even when the layer limit is lower.
std::uint32_t BindlessTable::capacity() const
{
    return impl_->mode == rhi::BindlessMode::Full
               ? kBindlessCapacity
               : kBindlessCopiedClasses * impl_->options.layerLimit + kBindlessClassLayers;
}

// Gives 0 in Full mode and for the direct range, which have no array. Takes the lock because a
// registration may be growing the class.
std::uint32_t BindlessTable::classLayers(BindlessClass bindlessClass) const
{
    std::lock_guard lock(impl_->mutex);
    const auto i = static_cast<std::uint32_t>(bindlessClass);
    return impl_->mode == rhi::BindlessMode::Fallback && i < kBindlessCopiedClasses ? impl_->stores[i].layers : 0;
}

gpu::IBindingLayout* BindlessTable::layout() const
{
    return impl_->layout;
}

// In the fallback the answer changes with flush(), so ask again for each frame after flushing.
gpu::IDescriptorTable* BindlessTable::table() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->tables[impl_->current];
}

rhi::BindlessMode BindlessTable::mode() const
{
    return impl_->mode;
}

// Takes a slot, makes the texture reachable and returns its index. Registering the same texture
// twice takes two slots. A copied class reads the texels now and not again, so the texture must
// have its contents before this call.
std::uint32_t BindlessTable::registerTexture(gpu::ITexture* texture, gpu::Format format)
{
    if (texture == nullptr) {
        throw rhi::VulkanError("bindless texture registered without a texture", VK_ERROR_INITIALIZATION_FAILED);
    }
    Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    if (m.mode == rhi::BindlessMode::Full) {
        BindlessClassStore& store = m.stores.front();
        const std::uint32_t index = store.slots.acquire();
        m.device->writeDescriptorTable(m.tables.front(), gpu::BindingSetItem::Texture_SRV(index, texture, format));
        store.textures[index] = texture;
        return index;
    }
    const BindlessClass bindlessClass = classFor(texture->getDesc(), format);
    const auto classIndex = static_cast<std::uint32_t>(bindlessClass);
    // A copy may replace the class array, which the table already written for this frame would not
    // show. The direct range touches no array and stays open.
    if (bindlessClass != BindlessClass::Direct && m.flushed) {
        throw rhi::VulkanError(
            "bindless texture '" + texture->getDesc().debugName +
                "' registered after the frame's table was written; register before the frame records",
            VK_ERROR_UNKNOWN);
    }
    BindlessClassStore& store = m.stores[classIndex];
    const std::uint32_t layer = store.slots.acquire();
    if (bindlessClass != BindlessClass::Direct) {
        // The slot goes back if the copy fails, so a failed registration uses up no layer. The
        // texture is stored only after the copy has succeeded.
        try {
            m.copyIntoLayer(store, classIndex, layer, texture);
        } catch (...) {
            store.slots.release(layer);
            throw;
        }
    }
    store.textures[layer] = texture;
    return classIndex * kBindlessClassLayers + layer;
}

// Frees the slot and drops the handle; the descriptor or the copied layer is left as it was, so
// shaders must no longer use the index. The invalid index is accepted silently, and a second
// release just logs a warning.
void BindlessTable::releaseTexture(std::uint32_t index)
{
    if (index == kInvalidBindlessIndex) {
        return;
    }
    std::lock_guard lock(impl_->mutex);
    std::uint32_t slot = 0;
    BindlessClassStore* store = impl_->storeOf(index, slot);
    if (store == nullptr || !store->slots.release(slot)) {
        log::warn("Renderer", "bindless index {} released but not in use; ignored", index);
        return;
    }
    store->textures[slot] = nullptr;
}

gpu::ITexture* BindlessTable::texture(std::uint32_t index) const
{
    std::lock_guard lock(impl_->mutex);
    std::uint32_t slot = 0;
    const BindlessClassStore* store = impl_->storeOf(index, slot);
    return store != nullptr && store->slots.isLive(slot) ? store->textures[slot].get() : nullptr;
}

// Call it when the frame's textures are registered and before table() is taken for its draws. With
// 3 tables, frame slot 5 uses table 2. Full mode has nothing to do, as registration wrote the
// descriptors itself.
void BindlessTable::flush(std::uint32_t frameSlot)
{
    Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    if (m.mode == rhi::BindlessMode::Full) {
        return;
    }
    m.current = static_cast<std::uint32_t>(frameSlot % m.tables.size());
    m.writeClasses(m.tables[m.current]);
    m.flushed = true;
}

// Opens the copied classes for registration again. The current table stays selected until the next
// flush().
void BindlessTable::endFrame()
{
    std::lock_guard lock(impl_->mutex);
    impl_->flushed = false;
}

} // namespace orvane::render
