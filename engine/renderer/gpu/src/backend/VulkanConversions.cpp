/*
 * Maps the layer's formats, resource states and sampler settings to Vulkan values through two
 * constant tables and a few small functions. Formats are looked up directly by index, while states
 * are flags that may be combined, so stateSync scans its table and merges every matching entry.
 * Nothing here keeps state or reports errors: values outside the tables fall back to a default.
 */
#include "VulkanConversions.h"

#include <array>
#include <cstddef>

namespace orvane::gpu::vulkan {
namespace {

// Indexed by the numeric value of Format, so the order must follow that enumeration exactly; a
// misplaced line shifts every format after it. A format added without a line here leaves the last
// entry at eUndefined. The BGRX formats share the Vulkan formats of their BGRA counterparts.
constexpr std::array<vk::Format, std::size_t(Format::COUNT)> kFormats{
    vk::Format::eUndefined, // UNKNOWN
    vk::Format::eR8Uint, // R8_UINT
    vk::Format::eR8Unorm, // R8_UNORM
    vk::Format::eR8G8Unorm, // RG8_UNORM
    vk::Format::eR16Uint, // R16_UINT
    vk::Format::eR16Unorm, // R16_UNORM
    vk::Format::eR16Sfloat, // R16_FLOAT
    vk::Format::eR16G16Sfloat, // RG16_FLOAT
    vk::Format::eR8G8B8A8Unorm, // RGBA8_UNORM
    vk::Format::eR8G8B8A8Srgb, // SRGBA8_UNORM
    vk::Format::eB8G8R8A8Unorm, // BGRA8_UNORM
    vk::Format::eB8G8R8A8Srgb, // SBGRA8_UNORM
    vk::Format::eB8G8R8A8Unorm, // BGRX8_UNORM
    vk::Format::eB8G8R8A8Srgb, // SBGRX8_UNORM
    vk::Format::eA2B10G10R10UnormPack32, // R10G10B10A2_UNORM
    vk::Format::eB10G11R11UfloatPack32, // R11G11B10_FLOAT
    vk::Format::eR32Uint, // R32_UINT
    vk::Format::eR32Sfloat, // R32_FLOAT
    vk::Format::eR32G32Sfloat, // RG32_FLOAT
    vk::Format::eR32G32B32Sfloat, // RGB32_FLOAT
    vk::Format::eR16G16B16A16Uint, // RGBA16_UINT
    vk::Format::eR16G16B16A16Unorm, // RGBA16_UNORM
    vk::Format::eR16G16B16A16Sfloat, // RGBA16_FLOAT
    vk::Format::eR32G32B32A32Uint, // RGBA32_UINT
    vk::Format::eR32G32B32A32Sfloat, // RGBA32_FLOAT
    vk::Format::eD16Unorm, // D16
    vk::Format::eD24UnormS8Uint, // D24S8
    vk::Format::eD32Sfloat, // D32
    vk::Format::eD32SfloatS8Uint, // D32S8
};

// A resource state does not say which shader stage uses the resource, so barriers cover all three.
constexpr vk::PipelineStageFlags2 kShaderStages = vk::PipelineStageFlagBits2::eVertexShader |
                                                  vk::PipelineStageFlagBits2::eFragmentShader |
                                                  vk::PipelineStageFlagBits2::eComputeShader;
// Depth may be tested and written before or after the fragment shader, so both stages are needed.
constexpr vk::PipelineStageFlags2 kDepthStages =
    vk::PipelineStageFlagBits2::eEarlyFragmentTests | vk::PipelineStageFlagBits2::eLateFragmentTests;

struct StateEntry {
    ResourceStates state;
    vk::PipelineStageFlags2 stages;
    vk::AccessFlags2 access;
    vk::ImageLayout layout; // undefined: the state says nothing about images
};

using Stage = vk::PipelineStageFlagBits2;
using Access = vk::AccessFlagBits2;
using Layout = vk::ImageLayout;

// One entry for each single state. The order decides which layout stateSync meets first, but not
// the result of its merge.
const std::array<StateEntry, 15> kStates{{
    {ResourceStates::Common, Stage::eAllCommands, Access::eMemoryRead | Access::eMemoryWrite, Layout::eGeneral},
    {ResourceStates::ConstantBuffer, kShaderStages, Access::eUniformRead, Layout::eUndefined},
    {ResourceStates::VertexBuffer, Stage::eVertexAttributeInput, Access::eVertexAttributeRead, Layout::eUndefined},
    {ResourceStates::IndexBuffer, Stage::eIndexInput, Access::eIndexRead, Layout::eUndefined},
    {ResourceStates::IndirectArgument, Stage::eDrawIndirect, Access::eIndirectCommandRead, Layout::eUndefined},
    {ResourceStates::ShaderResource, kShaderStages, Access::eShaderRead, Layout::eShaderReadOnlyOptimal},
    {ResourceStates::UnorderedAccess, kShaderStages, Access::eShaderRead | Access::eShaderWrite, Layout::eGeneral},
    {ResourceStates::RenderTarget, Stage::eColorAttachmentOutput,
     Access::eColorAttachmentRead | Access::eColorAttachmentWrite, Layout::eColorAttachmentOptimal},
    {ResourceStates::DepthWrite, kDepthStages,
     Access::eDepthStencilAttachmentRead | Access::eDepthStencilAttachmentWrite,
     Layout::eDepthStencilAttachmentOptimal},
    {ResourceStates::DepthRead, kDepthStages, Access::eDepthStencilAttachmentRead,
     Layout::eDepthStencilReadOnlyOptimal},
    {ResourceStates::CopyDest, Stage::eAllTransfer, Access::eTransferWrite, Layout::eTransferDstOptimal},
    {ResourceStates::CopySource, Stage::eAllTransfer, Access::eTransferRead, Layout::eTransferSrcOptimal},
    {ResourceStates::ResolveDest, Stage::eAllTransfer, Access::eTransferWrite, Layout::eTransferDstOptimal},
    {ResourceStates::ResolveSource, Stage::eAllTransfer, Access::eTransferRead, Layout::eTransferSrcOptimal},
    // Presentation reads the image outside the queue; the semaphores order it, the
    // barrier only changes the layout.
    {ResourceStates::Present, Stage::eAllCommands, Access::eNone, Layout::ePresentSrcKHR},
}};

} // namespace

vk::Format toVkFormat(Format format)
{
    const auto index = std::size_t(format);
    // The bounds check turns COUNT and anything beyond it into eUndefined, which
    // Device::queryFormatSupport treats as unsupported.
    return index < kFormats.size() ? kFormats[index] : vk::Format::eUndefined;
}

vk::ImageAspectFlags aspectFlags(Format format)
{
    const FormatInfo& info = getFormatInfo(format);
    vk::ImageAspectFlags aspect;
    if (info.hasDepth) {
        aspect |= vk::ImageAspectFlagBits::eDepth;
    }
    if (info.hasStencil) {
        aspect |= vk::ImageAspectFlagBits::eStencil;
    }
    return aspect ? aspect : vk::ImageAspectFlagBits::eColor;
}

// Merges the entries of all states contained in the argument. DepthRead with ShaderResource meets
// the shader layout first, then the read-only depth one, and settles on the latter. CopySource
// with ShaderResource has no such common layout and becomes eGeneral.
StateSync stateSync(ResourceStates state)
{
    StateSync sync;
    bool layoutChosen = false;
    for (const StateEntry& entry : kStates) {
        if ((state & entry.state) == ResourceStates::Unknown) {
            continue;
        }
        sync.stages |= entry.stages;
        sync.access |= entry.access;
        // Buffer-only states add their stages and accesses but must not disturb the layout:
        // VertexBuffer with ShaderResource keeps eShaderReadOnlyOptimal.
        if (entry.layout == Layout::eUndefined) {
            continue;
        }
        if (!layoutChosen) {
            sync.layout = entry.layout;
            layoutChosen = true;
        } else if (sync.layout != entry.layout) {
            const bool depthAndSampled =
                (sync.layout == Layout::eDepthStencilReadOnlyOptimal &&
                 entry.layout == Layout::eShaderReadOnlyOptimal) ||
                (sync.layout == Layout::eShaderReadOnlyOptimal && entry.layout == Layout::eDepthStencilReadOnlyOptimal);
            // Once the layout is eGeneral, further differing entries leave it there, so three or
            // more states also give a valid answer.
            sync.layout = depthAndSampled ? Layout::eDepthStencilReadOnlyOptimal : Layout::eGeneral;
        }
    }
    return sync;
}

vk::SamplerAddressMode toVkAddressMode(SamplerAddressMode mode)
{
    switch (mode) {
    case SamplerAddressMode::Clamp:
        return vk::SamplerAddressMode::eClampToEdge;
    case SamplerAddressMode::Wrap:
        return vk::SamplerAddressMode::eRepeat;
    case SamplerAddressMode::Border:
        return vk::SamplerAddressMode::eClampToBorder;
    case SamplerAddressMode::Mirror:
        return vk::SamplerAddressMode::eMirroredRepeat;
    }
    // Reached only for a value outside the enumeration.
    return vk::SamplerAddressMode::eClampToEdge;
}

// Picks the nearest of three fixed border colours. Alpha below 0.5 gives transparent black
// whatever the other channels hold; otherwise the mean of red, green and blue decides. Opaque
// yellow (1, 1, 0) averages 0.67 and becomes white, opaque red averages 0.33 and becomes black.
vk::BorderColor toVkBorderColor(const Color& color)
{
    if (color.a < 0.5f) {
        return vk::BorderColor::eFloatTransparentBlack;
    }
    return (color.r + color.g + color.b) / 3.0f >= 0.5f ? vk::BorderColor::eFloatOpaqueWhite
                                                        : vk::BorderColor::eFloatOpaqueBlack;
}

} // namespace orvane::gpu::vulkan
