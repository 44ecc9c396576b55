#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <orvane/frame/PipelineTable.h>

#include "EngineShaderTest.h"

namespace orvane::render {
namespace {

using gpu::Format;
using test::FrameConstantBytes;

// Draws with the engine's shaders: one full-screen pass of a pipeline of the table
// into a small target, with frame constants and push constants made up for it.
class ShaderDrawTest : public test::EngineShaderTest {
protected:
    void draw(const PipelineDesc& desc, gpu::ITexture* target, const FrameConstantBytes& constants,
        const std::array<std::uint32_t, 8>& push, const std::array<gpu::ITexture*, kPassImageCount>& passImages = {})
    {
        gpu::GraphicsPipelineHandle pipeline = createPipeline(*gpu, *engineShaders, layouts(), desc);
        gpu::BindingSetHandle frame = frameSet(constants);
        gpu::BindingSetHandle pass = passImageSet(passImages);
        gpu::FramebufferHandle framebuffer = gpu->createFramebuffer(gpu::FramebufferDesc().addColorAttachment(target));
        ASSERT_TRUE(pipeline && frame && framebuffer);
        bindless->flush(0);
        gpu::GraphicsState state;
        state.setPipeline(pipeline).setFramebuffer(framebuffer).addBindingSet(frame).addBindingSet(bindless->table());
        if (pass) {
            state.addBindingSet(pass);
        }
        gpu::CommandListHandle list = openList();
        list->setGraphicsState(state);
        list->setPushConstants(push.data(), sizeof(push));
        list->draw(gpu::DrawArguments().setVertexCount(3));
        run(list);
        bindless->endFrame();
    }

    gpu::TextureHandle image(std::uint32_t side, Format format, const gpu::Color& color)
    {
        gpu::TextureDesc desc;
        desc.width = desc.height = side;
        desc.format = format;
        desc.debugName = "Image";
        desc.initialState = gpu::ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        gpu::TextureHandle made = gpu->createTexture(desc);
        gpu::CommandListHandle list = openList();
        list->clearTextureFloat(made, gpu::AllSubresources, color);
        run(list);
        return made;
    }
};

// The renderer's camera: reversed depth without a far plane, y down the screen.
glm::mat4 reversedInfiniteProjection(float verticalFov, float aspect, float near)
{
    const float f = 1.0f / std::tan(verticalFov * 0.5f);
    glm::mat4 projection(0.0f);
    projection[0][0] = f / aspect;
    projection[1][1] = -f;
    projection[2][3] = -1.0f;
    projection[3][2] = near;
    return projection;
}

TEST_F(ShaderDrawTest, TheSkyShowsTheZenithColourAtTheTopAndTheHorizonColourLowerDown)
{
    constexpr std::uint32_t side = 32;
    const glm::vec3 zenith(0.07f, 0.2f, 0.56f);
    const glm::vec3 horizon(0.56f, 0.67f, 0.82f);
    // Looking 45 degrees up with a 90-degree view: the top row sees nearly straight
    // up, the bottom row nearly the horizon.
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = reversedInfiniteProjection(glm::radians(90.0f), 1.0f, 0.1f);
    FrameConstantBytes constants;
    constants.set(0, view);
    constants.set(64, projection);
    constants.set(128, projection * view);
    constants.set(192, glm::inverse(projection * view));
    constants.set(272, glm::vec4(side, side, 1.0f / side, 1.0f / side));
    constants.set(288, glm::vec4(zenith, 0.5f));
    constants.set(304, glm::vec4(horizon, 0.9f));
    constants.set(320, glm::vec4(0.16f, 0.14f, 0.12f, 0.0f));

    gpu::TextureHandle target = makeTarget(side, side, Format::RGBA16_FLOAT);
    draw(scenePipelines({})[std::size_t(ScenePipeline::Sky)], target, constants, {});
    const std::vector<float> pixels = readHalfTexture(target);
    const auto at = [&](std::uint32_t row, int channel) { return pixels[(row * side + side / 2) * 4 + channel]; };

    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(at(0, c), zenith[c], 0.005f) << "channel " << c;
        EXPECT_NEAR(at(side - 1, c), horizon[c], 0.005f) << "channel " << c;
    }
    for (std::uint32_t row = 1; row < side; ++row) {
        EXPECT_GE(at(row, 0), at(row - 1, 0)) << "red grows towards the horizon, row " << row;
        EXPECT_EQ(at(row, 3), 1.0f);
    }
}

float acesFilm(float x)
{
    return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
}

float linearToSrgb(float c)
{
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

TEST_F(ShaderDrawTest, TonemappingAConstantImageGivesTheCurveOfItsExposedColourWhateverTheOutputEncoding)
{
    const gpu::Color hdr(0.8f, 0.4f, 0.1f, 1.0f);
    constexpr float exposure = 0.9f;
    constexpr std::uint32_t side = 8;
    gpu::TextureHandle scene = image(side, Format::RGBA16_FLOAT, hdr);
    const std::uint32_t sceneIndex = bindless->registerTexture(scene, Format::UNKNOWN);
    std::array<int, 3> expected{};
    const std::array<float, 3> channels{hdr.r, hdr.g, hdr.b};
    for (int c = 0; c < 3; ++c) {
        expected[c] = int(std::lround(255.0f * linearToSrgb(acesFilm(channels[c] * exposure))));
    }

    const struct {
        Format format;
        std::uint32_t flags; // bit 0: the shader encodes sRGB itself
    } outputs[] = {{Format::RGBA8_UNORM, 1}, {Format::SRGBA8_UNORM, 0}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(gpu::getFormatInfo(output.format).name);
        PipelineDesc desc = outputPipelines().tonemap;
        desc.colorFormats = {output.format};
        gpu::TextureHandle target = makeTarget(side, side, output.format);
        const std::array<std::uint32_t, 8> push{sceneIndex, 0, 0, output.flags, std::bit_cast<std::uint32_t>(exposure),
            0, std::bit_cast<std::uint32_t>(0.35f), std::bit_cast<std::uint32_t>(1.0f)};
        draw(desc, target, FrameConstantBytes(), push, {scene.get()});
        const std::vector<std::byte> bytes = readTexture(target);
        const auto at = [&](std::uint32_t x, std::uint32_t y, int c) { return int(bytes[(y * side + x) * 4 + c]); };
        for (int c = 0; c < 3; ++c) {
            // The vignette leaves the middle alone and darkens the corners.
            EXPECT_NEAR(at(side / 2, side / 2, c), expected[c], 2) << "channel " << c;
            EXPECT_LT(at(0, 0, c), at(side / 2, side / 2, c)) << "channel " << c;
        }
        EXPECT_EQ(at(side / 2, side / 2, 3), 255);
    }
    bindless->releaseTexture(sceneIndex);
}

} // namespace
} // namespace orvane::render
