/*
 * Keeps the objects a frame needs for recording: binding sets over its dynamic buffers and a pool
 * of command lists. bindingSet() remembers the sets for the two sampler lists used last and builds
 * a new one when samplers or buffers differ. nextList() reopens pooled lists in order and adds one
 * when they run out.
 */
#include <orvane/frame/FrameResources.h>

#include <utility>

#include <orvane/frame/PipelineFactory.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

constexpr std::uint32_t kSamplerSlot = 5;
constexpr std::uint32_t kPushConstantSlot = 1;

} // namespace

gpu::IBindingSet* FrameResources::bindingSet(gpu::IDevice* device, gpu::IBindingLayout* layout,
                                             const std::array<gpu::SamplerHandle, 4>& samplers)
{
    // The position is the shader slot: constants at 0, structured buffers at 1 to 4. The samplers
    // follow at slot 5.
    const std::array<gpu::IBuffer*, 5> buffers{frameConstants.buffer, frameObjects.buffer, frameJoints.buffer,
                                               framePointLights.buffer, frameLightGrid.buffer};
    std::array<gpu::ISampler*, 4> samplerKey{};
    for (std::size_t i = 0; i < samplers.size(); ++i) {
        samplerKey[i] = samplers[i].get();
    }
    // Most recent first: a list asked for again moves to the front, a new one takes
    // the place of the one asked for least recently.
    if (frameBindingSets[0].samplers != samplerKey) {
        // If the other entry has these samplers, it is now in front and can be reused. If not, it
        // is the older one and gets overwritten below.
        std::swap(frameBindingSets[0], frameBindingSets[1]);
    }
    FrameBindingSet& entry = frameBindingSets[0];
    // The buffers are compared as well, because a DynamicBuffer that grows is a new object and a
    // set built on the old one no longer fits.
    if (entry.set && entry.samplers == samplerKey && entry.buffers == buffers) {
        return entry.set;
    }
    gpu::BindingSetDesc desc;
    desc.addItem(gpu::BindingSetItem::ConstantBuffer(0, buffers[0]));
    for (std::uint32_t slot = 1; slot < buffers.size(); ++slot) {
        desc.addItem(gpu::BindingSetItem::StructuredBuffer_SRV(slot, buffers[slot]));
    }
    desc.addItem(gpu::BindingSetItem::PushConstants(kPushConstantSlot, kPushConstantBytes));
    for (std::uint32_t i = 0; i < samplers.size(); ++i) {
        desc.addItem(gpu::BindingSetItem::Sampler(kSamplerSlot, samplers[i]).setArrayElement(i));
    }
    gpu::BindingSetHandle set = device->createBindingSet(desc, layout);
    if (!set) {
        throw rhi::VulkanError("could not create the frame binding set", VK_ERROR_INITIALIZATION_FAILED);
    }
    entry = FrameBindingSet{std::move(set), buffers, samplerKey};
    return entry.set;
}

// The list comes back open, and closing it is up to the caller. `listsUsed` counts the lists
// handed out, so it must return to 0 before the pool can be used again from the start.
gpu::CommandListHandle FrameResources::nextList(gpu::IDevice* device)
{
    if (listsUsed == lists.size()) {
        gpu::CommandListParameters params;
        params.uploadChunkSize = kFrameListUploadChunk;
        params.queueType = gpu::CommandQueue::Graphics;
        gpu::CommandListHandle list = device->createCommandList(params);
        if (!list) {
            throw rhi::VulkanError("could not create a command list", VK_ERROR_OUT_OF_DEVICE_MEMORY);
        }
        lists.push_back(std::move(list));
    }
    gpu::CommandListHandle list = lists[listsUsed++];
    list->open();
    return list;
}

} // namespace orvane::render
