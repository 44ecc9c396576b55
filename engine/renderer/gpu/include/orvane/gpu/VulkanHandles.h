#pragma once

// The Vulkan handles the layer's interface takes from its callers (a swapchain's
// images, the presentation engine's semaphores), declared exactly as
// <vulkan/vulkan_core.h> declares them on 64-bit targets. Callers of the layer thus
// need not see the Vulkan headers, and a file that includes both sees one type.

static_assert(sizeof(void*) == 8, "Vulkan's non-dispatchable handles are pointers only on 64-bit targets");

typedef struct VkImage_T* VkImage;
typedef struct VkSemaphore_T* VkSemaphore;
