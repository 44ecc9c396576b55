#include <orvane/frame/BindlessTable.h>

#include <orvane/core/Log.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "BindlessSlots.h"

namespace orvane::render {
namespace {

// The texture empty fallback entries show, cleared to transparent black.
gpu::TextureHandle createDummy(gpu::IDevice& device)
{
    gpu::TextureDesc desc;
    desc.format = gpu::Format::RGBA8_UNORM;
    desc.debugName = "BindlessEmpty";
    desc.initialState = gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    gpu::TextureHandle texture = device.createTexture(desc);
    gpu::CommandListHandle list = device.createCommandList();
    if (!texture || !list) {
        throw rhi::VulkanError("could not create the bindless descriptor table", VK_ERROR_INITIALIZATION_FAILED);
    }
    list->open();
    list->clearTextureFloat(texture, gpu::AllSubresources, gpu::Color(0.0f));
    list->close();
    device.executeCommandList(list);
    return texture;
}

} // namespace

BindlessTable::BindlessTable(gpu::IDevice* device, std::uint32_t frameSlots)
    : device_(device)
    , mode_(device->getNativeDevice().caps().bindlessMode)
    , slots_(std::make_unique<BindlessSlots>(bindlessCapacity(device->getNativeDevice().caps())))
{
    gpu::BindlessLayoutDesc desc;
    desc.visibility = gpu::ShaderType::All;
    desc.firstSlot = 0;
    desc.maxCapacity = slots_->capacity();
    desc.registerSpaces = {gpu::BindingLayoutItem::Texture_SRV(1)};
    layout_ = device_->createBindlessLayout(desc);
    if (!layout_) {
        throw rhi::VulkanError("could not create the bindless descriptor layout", VK_ERROR_INITIALIZATION_FAILED);
    }
    const bool fallback = mode_ == rhi::BindlessMode::Fallback;
    if (fallback) {
        dummy_ = createDummy(*device_);
        entries_.resize(slots_->capacity());
    }
    for (std::uint32_t i = 0; i < (fallback ? std::max(frameSlots, 1u) : 1u); ++i) {
        gpu::DescriptorTableHandle table = device_->createDescriptorTable(layout_);
        if (!table) {
            throw rhi::VulkanError("could not create the bindless descriptor table", VK_ERROR_INITIALIZATION_FAILED);
        }
        device_->resizeDescriptorTable(table, slots_->capacity(), false);
        if (fallback) {
            // Plain tables must be whole before a draw may bind them.
            writeAll(table);
        }
        tables_.push_back(std::move(table));
    }
}

BindlessTable::~BindlessTable() = default;

std::uint32_t BindlessTable::capacity() const
{
    return slots_->capacity();
}

gpu::IDescriptorTable* BindlessTable::table() const
{
    std::lock_guard lock(mutex_);
    return tables_[current_];
}

std::uint32_t BindlessTable::registerTexture(gpu::ITexture* texture, gpu::Format format)
{
    if (texture == nullptr) {
        throw rhi::VulkanError("bindless texture registered without a texture", VK_ERROR_INITIALIZATION_FAILED);
    }
    std::lock_guard lock(mutex_);
    if (mode_ == rhi::BindlessMode::Fallback && flushed_) {
        throw rhi::VulkanError("bindless texture '" + texture->getDesc().debugName
                + "' registered after the frame's table was written; register before the frame records",
            VK_ERROR_UNKNOWN);
    }
    const std::uint32_t index = slots_->acquire();
    if (mode_ == rhi::BindlessMode::Full) {
        device_->writeDescriptorTable(tables_.front(), gpu::BindingSetItem::Texture_SRV(index, texture, format));
    } else {
        entries_[index] = {texture, format};
    }
    return index;
}

void BindlessTable::releaseTexture(std::uint32_t index)
{
    if (index == kInvalidBindlessIndex) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!slots_->release(index)) {
        log::warn("Renderer", "bindless index {} released but not in use; ignored", index);
        return;
    }
    if (mode_ == rhi::BindlessMode::Fallback) {
        entries_[index] = {};
    }
}

void BindlessTable::flush(std::uint32_t frameSlot)
{
    std::lock_guard lock(mutex_);
    if (mode_ == rhi::BindlessMode::Full) {
        return;
    }
    current_ = static_cast<std::uint32_t>(frameSlot % tables_.size());
    writeAll(tables_[current_]);
    flushed_ = true;
}

void BindlessTable::endFrame()
{
    std::lock_guard lock(mutex_);
    flushed_ = false;
}

void BindlessTable::writeAll(gpu::IDescriptorTable* table)
{
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // A texture that cannot be shown (the write reports why) leaves the entry empty.
        if (!entry.texture
            || !device_->writeDescriptorTable(
                table, gpu::BindingSetItem::Texture_SRV(i, entry.texture, entry.format))) {
            device_->writeDescriptorTable(table, gpu::BindingSetItem::Texture_SRV(i, dummy_));
        }
    }
}

} // namespace orvane::render
