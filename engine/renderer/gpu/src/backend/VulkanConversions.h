#pragma once

// Translations from the layer's vocabulary to Vulkan's: formats, image aspects,
// and what each resource state means for synchronisation (pipeline stages, memory
// accesses, image layout).

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Format.h>
#include <orvane/gpu/ResourceStates.h>
#include <orvane/gpu/Sampler.h>

namespace orvane::gpu::vulkan {

vk::Format toVkFormat(Format format);
// Depth and/or stencil for depth formats, colour otherwise.
vk::ImageAspectFlags aspectFlags(Format format);

struct StateSync {
    vk::PipelineStageFlags2 stages;
    vk::AccessFlags2 access;
    vk::ImageLayout layout = vk::ImageLayout::eUndefined;
};

// Unknown gives no stage, no access and the undefined layout. Combined read states
// join their stages and accesses; their layout is the one they share, the read-only
// depth layout for DepthRead with ShaderResource, and the general layout otherwise.
StateSync stateSync(ResourceStates state);

vk::SamplerAddressMode toVkAddressMode(SamplerAddressMode mode);
vk::BorderColor toVkBorderColor(const Color& color);

} // namespace orvane::gpu::vulkan
