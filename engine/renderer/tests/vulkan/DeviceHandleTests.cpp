/*
 * Checks the ownership rules of DeviceHandle with a deleter that records its argument and calls no
 * Vulkan function, so no driver is involved. The fences are small integers cast to VkFence, and
 * the shared `destroyed` list, compared after the steps that release something, shows both how
 * often and in which order objects are destroyed.
 */
#include <orvane/rhi/DeviceHandle.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::rhi {
namespace {

std::vector<std::uintptr_t> destroyed;

void recordDestroy(VkDevice, VkFence fence, const VkAllocationCallbacks*)
{
    destroyed.push_back(reinterpret_cast<std::uintptr_t>(fence));
}

using Handle = DeviceHandle<VkFence, recordDestroy>;

VkFence fake(std::uintptr_t value)
{
    return reinterpret_cast<VkFence>(value);
}

TEST(DeviceHandleTest, OwnershipMovesAndEachObjectIsDestroyedExactlyOnce)
{
    // The list is a global, so a repeated run in one process would otherwise start with old
    // entries.
    destroyed.clear();
    const auto device = reinterpret_cast<VkDevice>(std::uintptr_t{0x100});
    {
        Handle empty;
        empty.reset();
        EXPECT_EQ(empty.get(), VK_NULL_HANDLE);

        Handle first(device, fake(1));
        Handle second(std::move(first));
        EXPECT_EQ(first.get(), VK_NULL_HANDLE);
        EXPECT_EQ(second.get(), fake(1));

        Handle third(device, fake(3));
        third = std::move(second);  // destroys 3 first, then owns 1
        EXPECT_EQ(destroyed, std::vector<std::uintptr_t>{3});
        EXPECT_EQ(third.get(), fake(1));

        // The second reset finds an empty wrapper and must not record 1 again.
        third.reset();
        third.reset();
        EXPECT_EQ(destroyed, (std::vector<std::uintptr_t>{3, 1}));

        Handle last(device, fake(4));
    }
    // Only the one still owned is destroyed at scope end; moved-from wrappers destroy nothing.
    EXPECT_EQ(destroyed, (std::vector<std::uintptr_t>{3, 1, 4}));
}

} // namespace
} // namespace orvane::rhi
