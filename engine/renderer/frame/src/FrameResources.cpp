#include <orvane/frame/FrameResources.h>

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
    const std::array<gpu::IBuffer*, 5> key{frameConstants.buffer, frameObjects.buffer, frameJoints.buffer,
                                           framePointLights.buffer, frameLightGrid.buffer};
    if (frameBindingSet && frameBindingKey == key) {
        return frameBindingSet;
    }
    gpu::BindingSetDesc desc;
    desc.addItem(gpu::BindingSetItem::ConstantBuffer(0, key[0]));
    for (std::uint32_t slot = 1; slot < key.size(); ++slot) {
        desc.addItem(gpu::BindingSetItem::StructuredBuffer_SRV(slot, key[slot]));
    }
    desc.addItem(gpu::BindingSetItem::PushConstants(kPushConstantSlot, kPushConstantBytes));
    for (std::uint32_t i = 0; i < samplers.size(); ++i) {
        desc.addItem(gpu::BindingSetItem::Sampler(kSamplerSlot, samplers[i]).setArrayElement(i));
    }
    gpu::BindingSetHandle set = device->createBindingSet(desc, layout);
    if (!set) {
        throw rhi::VulkanError("could not create the frame binding set", VK_ERROR_INITIALIZATION_FAILED);
    }
    frameBindingSet = std::move(set);
    frameBindingKey = key;
    return frameBindingSet;
}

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
