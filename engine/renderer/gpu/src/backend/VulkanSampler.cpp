/*
 * Translates a sampler description into a Vulkan sampler and wraps it in an object that destroys
 * it. Values beyond the device limits are clamped instead of refused; a failure in the driver is
 * reported and gives null.
 */
#include "VulkanSampler.h"

#include <algorithm>

#include "VulkanConversions.h"

namespace orvane::gpu::vulkan {

Sampler::Sampler(Context& context, const SamplerDesc& samplerDesc, vk::Sampler vkSampler)
    : DeviceObject(context),
      desc(samplerDesc),
      sampler(vkSampler)
{
}

Sampler::~Sampler()
{
    context_.device.destroySampler(sampler);
}

RefCountPtr<Sampler> createSampler(Context& context, const SamplerDesc& desc, bool anisotropySupported)
{
    const auto filter = [](bool linear) { return linear ? vk::Filter::eLinear : vk::Filter::eNearest; };
    // A ratio of 1 or less means no anisotropic filtering, and Vulkan forbids enabling it when the
    // device feature is off.
    const bool anisotropic = anisotropySupported && desc.maxAnisotropy > 1.0f;
    const bool comparison = desc.reductionType == SamplerReductionType::Comparison;
    vk::SamplerCreateInfo info;
    info.magFilter = filter(desc.magFilter);
    info.minFilter = filter(desc.minFilter);
    info.mipmapMode = desc.mipFilter ? vk::SamplerMipmapMode::eLinear : vk::SamplerMipmapMode::eNearest;
    info.addressModeU = toVkAddressMode(desc.addressU);
    info.addressModeV = toVkAddressMode(desc.addressV);
    info.addressModeW = toVkAddressMode(desc.addressW);
    // Vulkan rejects a bias beyond the limit in either direction: with a limit of 15, a bias of
    // -20 becomes -15.
    info.mipLodBias = std::clamp(desc.mipBias, -context.limits.maxSamplerLodBias, context.limits.maxSamplerLodBias);
    info.anisotropyEnable = anisotropic ? VK_TRUE : VK_FALSE;
    // A request for 16 on a GPU that offers 8 becomes 8.
    info.maxAnisotropy = anisotropic ? std::min(desc.maxAnisotropy, context.limits.maxSamplerAnisotropy) : 1.0f;
    info.compareEnable = comparison ? VK_TRUE : VK_FALSE;
    // The comparison passes where the reference value is less than or equal to the stored depth.
    // eNever is only a filler, ignored while comparing is disabled.
    info.compareOp = comparison ? vk::CompareOp::eLessOrEqual : vk::CompareOp::eNever;
    info.minLod = 0.0f;
    // Leaves the mip range open, so the image view alone bounds the levels that can be sampled.
    info.maxLod = VK_LOD_CLAMP_NONE;
    info.borderColor = toVkBorderColor(desc.borderColor);

    vk::Sampler sampler;
    const vk::Result result = context.device.createSampler(&info, nullptr, &sampler);
    if (result != vk::Result::eSuccess) {
        context.error("could not create sampler '{}': {}", desc.debugName, resultName(result));
        return nullptr;
    }
    context.setName(sampler, desc.debugName);
    return makeObject<Sampler>(context, desc, sampler);
}

} // namespace orvane::gpu::vulkan
