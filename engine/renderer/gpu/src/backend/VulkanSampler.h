#pragma once

// Samplers of the Vulkan implementation.

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Sampler.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class Sampler final : public DeviceObject<ISampler> {
public:
    Sampler(Context& context, const SamplerDesc& desc, vk::Sampler sampler);
    ~Sampler() override;

    const SamplerDesc& getDesc() const override { return desc; }

    const SamplerDesc desc;
    const vk::Sampler sampler;
};

// Anisotropy is clamped to what the GPU offers and off where it offers none.
RefCountPtr<Sampler> createSampler(Context& context, const SamplerDesc& desc, bool anisotropySupported);

} // namespace orvane::gpu::vulkan
