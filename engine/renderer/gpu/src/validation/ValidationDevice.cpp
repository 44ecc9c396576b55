/*
 * Puts the checking layer over a device and holds its three methods that do more than pass a call
 * on. A binding set goes down only when the given entries cover its layout. A command list is
 * wrapped when made and unwrapped when submitted, so the inner device gets back the list it made.
 */
#include "ValidationDevice.h"

#include <algorithm>
#include <vector>

#include <orvane/gpu/Validation.h>
#include <orvane/rhi/VulkanError.h>

#include "ValidationCommandList.h"

namespace orvane::gpu {

DeviceRef createValidationLayer(IDevice* device)
{
    // Stopped here because the constructor stores the pointer untested and the forwarding methods
    // dereference it.
    if (device == nullptr) {
        throw rhi::VulkanError("createValidationLayer: no device given", VK_ERROR_INITIALIZATION_FAILED);
    }
    return makeObject<validation::ValidationDevice>(device);
}

namespace validation {

ValidationDevice::ValidationDevice(IDevice* inner) : inner_(inner) {}

BindingSetHandle ValidationDevice::createBindingSet(const BindingSetDesc& desc, IBindingLayout* layout)
{
    // Without a layout description there is nothing to compare with, and the inner device decides
    // alone.
    const BindingLayoutDesc* layoutDesc = layout != nullptr ? layout->getDesc() : nullptr;
    if (layoutDesc != nullptr) {
        // Every element of every item of the layout must be filled: draws read them all.
        for (const BindingLayoutItem& item : layoutDesc->bindings) {
            if (item.type == ResourceType::PushConstants) {
                continue;
            }
            for (std::uint32_t element = 0; element < item.size; ++element) {
                // Type, slot and element must all match: for an item of size 4 at slot 5 with
                // elements 0, 1 and 3 given, element 2 is reported and the inner device is not
                // called.
                const bool filled =
                    std::any_of(desc.bindings.begin(), desc.bindings.end(), [&](const BindingSetItem& i) {
                        return i.type == item.type && i.slot == item.slot && i.arrayElement == element;
                    });
                if (!filled) {
                    refuse("createBindingSet: element {} of the layout's item at slot {} is not filled", element,
                           item.slot);
                    return nullptr;
                }
            }
        }
    }
    return inner_->createBindingSet(desc, layout);
}

CommandListHandle ValidationDevice::createCommandList(const CommandListParameters& params)
{
    CommandListHandle inner = inner_->createCommandList(params);
    if (!inner) {
        return nullptr;
    }
    return makeObject<ValidationCommandList>(*this, std::move(inner));
}

std::uint64_t ValidationDevice::executeCommandLists(ICommandList* const* lists, std::size_t count, CommandQueue queue)
{
    // Lists of this layer go down as the inner lists they wrap.
    std::vector<ICommandList*> inner;
    for (std::size_t i = 0; i < count; ++i) {
        ICommandList* list = lists[i];
        // The getDevice test guards the cast, which holds only for lists wrapped by this device;
        // null and foreign lists keep their place and go down unchanged.
        inner.push_back(
            list != nullptr && list->getDevice() == this ? static_cast<ValidationCommandList*>(list)->inner() : list);
    }
    return inner_->executeCommandLists(inner.data(), inner.size(), queue);
}

} // namespace validation
} // namespace orvane::gpu
