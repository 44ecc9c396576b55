// The "Sprites" pass: its push words by output format, and a colour atlas drawn on
// lavapipe into sRGB and linear outputs with validation on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/HudVertex.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/passes/SpritesPass.h>

#include "../gpu/DrawTest.h"
#include "PassTest.h"

namespace orvane::render {
namespace {

using gpu::Format;
using test::FrameConstantBytes;

// Checks the words for atlas index 42: the index in word 0, the sampler in word 1 and the flags in
// word 3. Value 2 is set for each format, and 1 is added where the output is not sRGB, giving 3.
// The half-float format counts as linear here too.
TEST(SpritesWords, CarryTheAtlasTheSamplerAndAColourAtlasFlagEncodedWhereTheOutputIsLinear)
{
    struct Case {
        Format output;
        std::uint32_t flags;
    };
    for (const Case c : {Case{Format::SRGBA8_UNORM, 2}, Case{Format::SBGRA8_UNORM, 2}, Case{Format::BGRA8_UNORM, 3},
                         Case{Format::RGBA8_UNORM, 3}, Case{Format::RGBA16_FLOAT, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.output));
        EXPECT_EQ(spritesWords(42, c.output), (PushWords{42, kLinearClampSamplerIndex, 0, c.flags, 0, 0, 0, 0}));
    }
}

using SpritesPassTest = test::PassTest;

// A mid-grey texel is a display colour: it reaches sRGB and linear outputs as the
// same stored value, and tints the sprite's colour by multiplication.
TEST_F(SpritesPassTest, DrawsItsQuadsFromTheColourAtlasOverTheOutput)
{
    constexpr std::uint32_t kSide = 16;
    FrameConstantBytes constants;
    constants.setCamera(glm::mat4(1.0f), glm::mat4(1.0f), kSide, kSide);
    const FrameBindings frameBindings = bindings(constants);

    const std::array<std::uint8_t, 4> grey{128, 128, 128, 255};
    const std::array<std::span<const std::byte>, 1> level{std::as_bytes(std::span(grey))};
    gpu::TextureHandle atlas = context->createTexture(level, 1, 1, Format::RGBA8_UNORM, "SpriteAtlas");
    // The sprite shader finds the atlas by this index, which is registered once for both formats
    // and given back at the end of the test.
    const std::uint32_t atlasIndex = context->bindless().registerTexture(atlas.get(), Format::RGBA8_UNORM);

    // The left half of the target, red times grey.
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    // Positions are in pixels of the 16 x 16 target and texture coordinates run from 0 to 1. Six
    // vertices form two triangles that share the diagonal from (0, 0) to (8, 16).
    const std::vector<HudVertex> quad{
        {{0.0f, 0.0f}, {0.0f, 0.0f}, red}, {{8.0f, 0.0f}, {1.0f, 0.0f}, red},  {{8.0f, 16.0f}, {1.0f, 1.0f}, red},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, red}, {{8.0f, 16.0f}, {1.0f, 1.0f}, red}, {{0.0f, 16.0f}, {0.0f, 1.0f}, red},
    };
    // The sRGB target encodes on write and the other one does not, so equal stored values show
    // that the shader does the encoding itself for the second.
    for (const Format format : {Format::SRGBA8_UNORM, Format::BGRA8_UNORM}) {
        SCOPED_TRACE(static_cast<int>(format));
        gpu::TextureHandle target = makeRenderTarget(kSide, format, "Output");
        RenderGraph graph;
        const RGImage output = graph.importImage("Output", {target, kInvalidBindlessIndex});
        const glm::vec4 blue(0.0f, 0.0f, 1.0f, 1.0f);
        // Blue is chosen because the sprite has none: leftover blue inside the quad would reveal
        // blending, and full blue outside it shows the clear colour was kept.
        graph.addRasterPass(
            "Clear", [&](PassBuilder& pass) { pass.writeColor(output, LoadOp::Clear, blue); }, [](PassContext&) {});
        SpritesPassInputs inputs;
        inputs.pipeline = outputPipeline(outputPipelines().screen2D, format);
        inputs.bindings = frameBindings;
        inputs.atlas = graph.importImage("SpriteAtlas", {atlas, atlasIndex});
        inputs.vertices = frame->spriteVertices.write(context->gpu(), std::as_bytes(std::span(quad)),
                                                      DynamicBuffer::Kind::Vertex, sizeof(HudVertex), "SpriteVertices");
        inputs.vertexCount = static_cast<std::uint32_t>(quad.size());
        inputs.output = output;
        inputs.outputFormat = format;
        addSpritesPass(graph, inputs);
        run(graph);

        const std::vector<std::byte> pixels = gpu::test::readTexture(*context->gpu(), target.get());
        ASSERT_EQ(pixels.size(), kSide * kSide * 4u);
        const bool bgra = format == Format::BGRA8_UNORM;
        const auto channel = [&](std::uint32_t x, std::uint32_t y, int rgb) {
            // BGRA stores blue first, so red (0) is read from byte 2 and blue (2) from byte 0,
            // while green stays at 1.
            const int at = bgra ? 2 - rgb : rgb;
            return std::to_integer<int>(pixels[(y * kSide + x) * 4 + std::size_t(at)]);
        };
        // First, middle and last row. Column 7 is the last one covered, as its centre 7.5 lies
        // left of the edge at 8, and column 8 is the first outside.
        for (std::uint32_t y : {0u, 8u, 15u}) {
            EXPECT_NEAR(channel(0, y, 0), 128, 2) << "sprite, y " << y;
            EXPECT_NEAR(channel(7, y, 0), 128, 2);
            EXPECT_EQ(channel(7, y, 1), 0);
            EXPECT_EQ(channel(7, y, 2), 0) << "the sprite is opaque";
            EXPECT_EQ(channel(8, y, 0), 0) << "outside the quad the output stays";
            EXPECT_EQ(channel(8, y, 2), 255);
        }
    }
    // run() has waited for the GPU, so no submitted work still reads the atlas through this index.
    context->bindless().releaseTexture(atlasIndex);
}

} // namespace
} // namespace orvane::render
