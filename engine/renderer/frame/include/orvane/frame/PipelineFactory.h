#pragma once

// How the renderer makes its graphics pipelines: the binding layouts every
// pipeline shares and the translation of a PipelineDesc into a pipeline of the
// rendering layer. Descriptor sets, in this order:
//
// - set 0, the frame layout: slot 0 the frame constants (constant buffer), slots 1
//   to 4 the objects, joint matrices, local lights and light grid (read-only
//   structured buffers), slot 5 four samplers, and 32 bytes of push constants;
// - set 1, the bindless texture table's layout;
// - set 2, in the fallback bindless mode only, the pass image layout: the images a
//   pass owns, bound directly because the fallback table holds only copies of
//   sampled textures (bindless.glsl: element w is the image whose bindless index
//   push-constant word w carries; elements 8 and 9 the environment's sky and
//   specular images).
//
// The render context owns the layouts and calls createPipeline; these functions
// keep no state. Failures throw rhi::VulkanError with VK_ERROR_INITIALIZATION_FAILED;
// the shader library's own errors ("shader not found: " and the path) pass through.

#include <cstdint>

#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>
#include <orvane/gpu/BindingLayout.h>
#include <orvane/gpu/Pipeline.h>

namespace orvane::render {

inline constexpr std::uint32_t kPushConstantBytes = 32;
inline constexpr std::uint32_t kFrameSamplerCount = 4;
inline constexpr std::uint32_t kPassImageCount = 10;
inline constexpr std::uint32_t kPassImageSky = 8;
inline constexpr std::uint32_t kPassImageSpecular = 9;

struct PipelineLayouts {
    gpu::IBindingLayout* frame = nullptr; // set 0
    gpu::IBindingLayout* bindless = nullptr; // set 1
    gpu::IBindingLayout* passImages = nullptr; // set 2; null in the full bindless mode
};

// Throws "could not create the frame binding layout".
ORVANE_FRAME_API gpu::BindingLayoutHandle createFrameLayout(gpu::IDevice& device);
// Throws "could not create the pass image layout".
ORVANE_FRAME_API gpu::BindingLayoutHandle createPassImageLayout(gpu::IDevice& device);

// The vertex shader (and the fragment shader unless the name is empty) from the
// library, the input layout of the vertex layout code, the render state and the
// attachment formats of the description, and the layouts in set order. Throws
// "could not create pipeline " and the description's name when the device refuses.
ORVANE_FRAME_API gpu::GraphicsPipelineHandle createPipeline(gpu::IDevice& device, ShaderLibrary& shaders,
                                                            const PipelineLayouts& layouts, const PipelineDesc& desc);

} // namespace orvane::render
