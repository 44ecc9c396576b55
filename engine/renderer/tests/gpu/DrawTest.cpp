/*
 * Implements the helpers the drawing tests build on: creating targets, layouts and pipelines, and
 * bringing texture contents back to the CPU. Readback copies a mip level into a staging texture,
 * waits for the device, then packs the mapped rows tightly; the half-float variant decodes those
 * bytes further. The fixture's members forward to free functions that take any device. The shader
 * library works on the fixture's device, so it is created after the device and released before it.
 */
#include "DrawTest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace orvane::gpu::test {

PushBlock PushBlock::color(float r, float g, float b, float a, float depth)
{
    PushBlock block;
    // The words are unsigned integers, so each float is stored by its bits and not converted: 1.0f
    // becomes 0x3F800000. Words 4 to 6 stay zero.
    block.words = {std::bit_cast<std::uint32_t>(r),
                   std::bit_cast<std::uint32_t>(g),
                   std::bit_cast<std::uint32_t>(b),
                   std::bit_cast<std::uint32_t>(a),
                   0,
                   0,
                   0,
                   std::bit_cast<std::uint32_t>(depth)};
    return block;
}

float halfToFloat(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    const float sign = (half & 0x8000) != 0 ? -1.0f : 1.0f;
    // Zero and subnormals have no implicit leading one: 0x0001 gives 2^-24, and 0x8000 gives
    // negative zero.
    if (exponent == 0) {
        return sign * std::ldexp(static_cast<float>(mantissa), -24);
    }
    if (exponent == 31) {
        return mantissa == 0 ? sign * INFINITY : NAN;
    }
    // Adding 1024 restores the implicit leading one; 25 is the exponent bias of 15 plus the 10
    // mantissa bits. For 0x3800 the exponent is 14 and the mantissa 0, giving 1024 * 2^-11 = 0.5.
    return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

void DrawTest::SetUp()
{
    GpuDeviceTest::SetUp();
    // The base SetUp may leave no device behind, and then there is nothing to load shaders for.
    if (gpu) {
        shaders = std::make_unique<render::ShaderLibrary>(gpu.get(), ORVANE_TEST_SHADER_DIR);
    }
}

void DrawTest::TearDown()
{
    // The library was given a plain pointer to the device, so it goes before the base class tears
    // down.
    shaders.reset();
    GpuDeviceTest::TearDown();
}

TextureHandle DrawTest::makeTarget(std::uint32_t width, std::uint32_t height, Format format, const char* name)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.debugName = name;
    desc.isRenderTarget = true;
    desc.initialState = getFormatInfo(format).hasDepth ? ResourceStates::DepthWrite : ResourceStates::RenderTarget;
    desc.keepInitialState = true;
    return gpu->createTexture(desc);
}

std::vector<std::byte> readTexture(IDevice& device, ITexture* texture, std::uint32_t mipLevel)
{
    TextureDesc desc = texture->getDesc();
    desc.debugName += "Readback";
    // The staging texture takes over the full description, mip levels included, so the same slice
    // addresses both sides of the copy.
    StagingTextureHandle staging = device.createStagingTexture(desc, CpuAccessMode::Read);
    TextureSlice slice;
    slice.mipLevel = mipLevel;
    CommandListHandle list = device.createCommandList();
    list->open();
    list->copyTexture(staging, slice, texture, slice);
    list->close();
    device.executeCommandList(list);
    device.waitForIdle();
    device.runGarbageCollection();
    std::size_t pitch = 0;
    const auto* mapped =
        static_cast<const std::byte*>(device.mapStagingTexture(staging, slice, CpuAccessMode::Read, &pitch));
    // Each mip halves the size, but never below 1: a 5x1 texture has a 2x1 mip 1.
    const std::uint32_t width = std::max(desc.width >> mipLevel, 1u);
    const std::uint32_t height = std::max(desc.height >> mipLevel, 1u);
    // Counts one block per pixel, so the result fits formats whose block is a single pixel.
    const std::size_t rowBytes = std::size_t(width) * getFormatInfo(desc.format).bytesPerBlock;
    std::vector<std::byte> rows(rowBytes * height);
    // If mapping fails the rows stay zero but keep their full size, so callers can still index
    // them.
    if (mapped != nullptr) {
        for (std::uint32_t y = 0; y < height; ++y) {
            // The mapped pitch may be larger than rowBytes; copying row by row drops the padding.
            std::memcpy(rows.data() + y * rowBytes, mapped + y * pitch, rowBytes);
        }
    }
    device.unmapStagingTexture(staging);
    return rows;
}

std::vector<std::byte> DrawTest::readTexture(ITexture* texture)
{
    // The qualification is needed: inside the class the member's name hides the free function.
    return test::readTexture(*gpu, texture);
}

std::vector<float> DrawTest::readHalfTexture(ITexture* texture)
{
    return test::readHalfTexture(*gpu, texture);
}

std::vector<float> readHalfTexture(IDevice& device, ITexture* texture)
{
    const std::vector<std::byte> bytes = readTexture(device, texture);
    std::vector<float> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint16_t half = 0;
        // Copying two bytes avoids reading a 16-bit value through a pointer to bytes.
        std::memcpy(&half, bytes.data() + i * 2, 2);
        values[i] = halfToFloat(half);
    }
    return values;
}

BindingLayoutHandle DrawTest::pushConstantLayout()
{
    BindingLayoutDesc desc;
    desc.visibility = ShaderType::AllGraphics;
    desc.bindings = {BindingLayoutItem::PushConstants(0, sizeof(PushBlock))};
    return gpu->createBindingLayout(desc);
}

GraphicsPipelineDesc pipelineDesc(render::ShaderLibrary& shaders, const char* vs, const char* ps,
                                  std::vector<BindingLayoutHandle> layouts, InputLayoutHandle inputLayout)
{
    GraphicsPipelineDesc desc;
    desc.VS = shaders.get(vs, "VSMain");
    // Without a pixel shader name PS stays unset, giving a vertex-only pipeline.
    if (ps != nullptr) {
        desc.PS = shaders.get(ps, "PSMain");
    }
    desc.inputLayout = std::move(inputLayout);
    desc.bindingLayouts = std::move(layouts);
    desc.renderState.rasterState.cullMode = RasterCullMode::Off;
    desc.renderState.depthStencilState.depthTestEnable = false;
    desc.renderState.depthStencilState.depthWriteEnable = false;
    return desc;
}

GraphicsPipelineHandle DrawTest::makePipeline(const char* vs, const char* ps, std::vector<BindingLayoutHandle> layouts,
                                              const FramebufferInfo& info, InputLayoutHandle inputLayout)
{
    return makePipeline(pipelineDesc(*shaders, vs, ps, std::move(layouts), std::move(inputLayout)), info);
}

GraphicsPipelineHandle DrawTest::makePipeline(const GraphicsPipelineDesc& desc, const FramebufferInfo& info)
{
    GraphicsPipelineHandle pipeline = gpu->createGraphicsPipeline(desc, info);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a null pipeline is
    // reported but still returned; callers assert on it before drawing.
    EXPECT_TRUE(pipeline);
    return pipeline;
}

} // namespace orvane::gpu::test
