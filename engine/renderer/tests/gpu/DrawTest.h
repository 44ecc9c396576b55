#pragma once

// What the drawing tests share: the tests' shaders (compiled for both bindless
// modes) through a shader library, render targets read back pixel by pixel, and
// pipelines made from the few pieces a test varies.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <orvane/frame/ShaderLibrary.h>
#include <orvane/gpu/Device.h>

#include "GpuDeviceTest.h"

namespace orvane::gpu::test {

// The 32-byte push constant block of the tests' shaders: a colour in words 0 to 3
// (or four bindless indices), the depth of fullscreen.vert in word 7.
struct PushBlock {
    std::array<std::uint32_t, 8> words{};

    static PushBlock color(float r, float g, float b, float a, float depth = 0.0f);
};

float halfToFloat(std::uint16_t half);

// One mip level of the texture's first array slice as tightly packed rows, through a
// staging texture; waits for the device and collects its garbage.
std::vector<std::byte> readTexture(IDevice& device, ITexture* texture, std::uint32_t mipLevel = 0);
// The pixels of an RGBA16_FLOAT texture's mip 0 as floats, four per pixel, as readTexture.
std::vector<float> readHalfTexture(IDevice& device, ITexture* texture);

// A pipeline description of two of the tests' shaders (ps may be null) with culling
// and depth off.
GraphicsPipelineDesc pipelineDesc(render::ShaderLibrary& shaders, const char* vs, const char* ps,
                                  std::vector<BindingLayoutHandle> layouts, InputLayoutHandle inputLayout = {});

class DrawTest : public GpuDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A keep-initial-state render target, in the RenderTarget (or DepthWrite) state.
    TextureHandle makeTarget(std::uint32_t width, std::uint32_t height, Format format, const char* name = "Target");
    // The texture's mip 0 as tightly packed rows, through a staging texture.
    std::vector<std::byte> readTexture(ITexture* texture);
    // The pixels of an RGBA16_FLOAT texture as floats, four per pixel.
    std::vector<float> readHalfTexture(ITexture* texture);

    // A layout of push constants (32 bytes) only, seen by the graphics stages.
    BindingLayoutHandle pushConstantLayout();
    // A pipeline of two of the tests' shaders (ps may be null) with culling and depth off.
    GraphicsPipelineHandle makePipeline(const char* vs, const char* ps, std::vector<BindingLayoutHandle> layouts,
                                        const FramebufferInfo& info, InputLayoutHandle inputLayout = {});
    GraphicsPipelineHandle makePipeline(const GraphicsPipelineDesc& desc, const FramebufferInfo& info);

    std::unique_ptr<render::ShaderLibrary> shaders;
};

} // namespace orvane::gpu::test
