// The overlay pass: its push words by output format, and overlay triangles drawn on
// lavapipe (validation and synchronisation validation on) into an sRGB and a linear
// output: display colours arrive as given, in list order, alpha-blended over what the
// output held.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/OverlayPass.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/render/OverlayBuilder.h>

#include "../gpu/DrawTest.h"
#include "PassTest.h"

namespace orvane::render {
namespace {

using gpu::Format;

TEST(OverlayWords, OnlyWordThreeSaysWhetherTheShaderEncodesTheOutput)
{
    EXPECT_EQ(overlayWords(Format::SRGBA8_UNORM), (PushWords{}));
    EXPECT_EQ(overlayWords(Format::SBGRA8_UNORM), (PushWords{}));
    EXPECT_EQ(overlayWords(Format::BGRA8_UNORM), (PushWords{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(overlayWords(Format::RGBA8_UNORM)[3], 1u);
}

using OverlayPassTest = test::PassTest;

TEST_F(OverlayPassTest, DrawsDisplayColoursInListOrderOverWhatTheOutputHeld)
{
    // Identity view and projection: world x and y are clip coordinates (y down).
    constexpr std::uint32_t side = 32;
    test::FrameConstantBytes constants;
    constants.setCamera(glm::mat4(1.0f), glm::mat4(1.0f), side, side);
    const FrameBindings frameBindings = bindings(constants);

    // Mid grey on the left half, then half-transparent red over the top half.
    OverlayGeometry overlay;
    OverlayBuilder builder(overlay, {0.0f, 0.0f, -1.0f});
    builder.quad({-1, -1, 0.5f}, {0, -1, 0.5f}, {0, 1, 0.5f}, {-1, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 1.0f});
    builder.quad({-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 0, 0.5f}, {-1, 0, 0.5f}, {1.0f, 0.0f, 0.0f, 0.5f});
    gpu::IBuffer* vertices = frame->overlayVertices.write(context->gpu(), std::as_bytes(std::span(overlay.vertices)),
                                                          DynamicBuffer::Kind::Vertex, 16, "OverlayVertices");

    for (const Format format : {Format::SRGBA8_UNORM, Format::BGRA8_UNORM}) {
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        gpu::TextureHandle target = makeRenderTarget(side, format, "Output");
        RenderGraph graph;
        const RGImage out = graph.importImage("Output", {target, kInvalidBindlessIndex});
        graph.addRasterPass(
            "Clear", [&](PassBuilder& pass) { pass.writeColor(out, LoadOp::Clear, glm::vec4(0, 0, 0, 1)); },
            [](PassContext&) {});
        addOverlayPass(graph, {outputPipeline(outputPipelines().overlay, format), frameBindings, out, format, vertices,
                               static_cast<std::uint32_t>(overlay.vertices.size())});
        run(graph);

        const std::vector<std::byte> pixels = gpu::test::readTexture(*context->gpu(), target.get());
        ASSERT_EQ(pixels.size(), side * side * 4u);
        const bool bgra = format == Format::BGRA8_UNORM;
        const auto channel = [&](std::uint32_t x, std::uint32_t y, int rgb) {
            const int at = bgra ? 2 - rgb : rgb;
            return std::to_integer<int>(pixels[(y * side + x) * 4 + std::size_t(at)]);
        };
        // Bottom left: the grey as given (128), whatever the output encodes.
        for (int rgb = 0; rgb < 3; ++rgb) {
            EXPECT_NEAR(channel(8, 24, rgb), 128, 2) << "channel " << rgb;
        }
        // Bottom right: untouched.
        EXPECT_EQ(channel(24, 24, 0), 0);
        EXPECT_EQ(channel(24, 24, 1), 0);
        // Top right: half red over black.
        EXPECT_GT(channel(24, 8, 0), 100);
        EXPECT_EQ(channel(24, 8, 1), 0);
        // Top left: the later red blends over the grey rather than replacing it or
        // lying under it.
        EXPECT_GT(channel(8, 8, 0), channel(8, 8, 1) + 80);
        EXPECT_GT(channel(8, 8, 1), 40);
        EXPECT_LT(channel(8, 8, 1), 110);
    }
}

} // namespace
} // namespace orvane::render
