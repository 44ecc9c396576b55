// The full-screen passes: sky, ambient occlusion, bloom, tone mapping and FXAA. Their
// sizes and push words as pure tables, and chains of them executed on lavapipe with
// validation and synchronisation validation on.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/BloomPass.h>
#include <orvane/passes/DepthOfFieldPass.h>
#include <orvane/passes/FxaaPass.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/passes/SkyPass.h>
#include <orvane/passes/SsaoPass.h>
#include <orvane/passes/SunShaftsPass.h>
#include <orvane/passes/TonemapPass.h>
#include <orvane/scene/CameraView.h>

#include "../gpu/DrawTest.h"
#include "PassTest.h"

namespace orvane::render {
namespace {

using gpu::Format;
using test::FrameConstantBytes;

// Each level halves the one before and rounds down, and a level is added only while both sides of
// its source are at least 16. So 100x20 gives 50x10 and stops because 10 is too small, while
// 15x200 gives nothing. 4096x2160 ends at 64x33 because of the limit of six, not because of its
// size.
TEST(BloomLevelSizes, HalveWhileBothSidesAreAtLeastSixteenUpToSixLevels)
{
    struct Case {
        std::uint32_t width, height;
        std::vector<BloomSize> sizes;
    };
    const std::vector<Case> cases{
        {1920, 1080, {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}}},
        {16, 16, {{8, 8}}},
        {15, 200, {}},
        {200, 15, {}},
        {100, 20, {{50, 10}}},
        {31, 31, {{15, 15}}},
        {4096, 2160, {{2048, 1080}, {1024, 540}, {512, 270}, {256, 135}, {128, 67}, {64, 33}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bloomLevelSizes(c.width, c.height), c.sizes) << c.width << "x" << c.height;
    }
}

TEST(BloomWords, MarkTheFirstDownStepAndGiveTheUpStepItsSourceTexelWidth)
{
    // Word 3 is 1 for level 0 and 0 for later levels, so the shader can treat the step that reads
    // the scene colour differently.
    EXPECT_EQ(bloomDownWords(7, 0), (PushWords{7, kLinearClampSamplerIndex, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(bloomDownWords(7, 3)[3], 0u);
    // Level 2 of a 1920-wide frame is 240 texels wide.
    EXPECT_EQ(bloomUpWords(9, 2, 1920),
              (PushWords{9, kLinearClampSamplerIndex, 0, 0, floatWord(1.0f / 240.0f), 0, 0, 0}));
    // A source narrower than one texel by the shift still divides by 1.
    EXPECT_EQ(bloomUpWords(9, 5, 40)[4], floatWord(1.0f));
}

TEST(TonemapWords, FlagsAndFloatsFollowTheTargetBloomAndSettings)
{
    // The values lie outside their ranges on purpose, so that the cases show which ones are
    // limited: vignette rises to 0, bloom strength falls to 1, and exposure may stay negative.
    TonemapPassInputs base;
    base.exposure = -0.5f;
    base.vignette = -2.0f;
    base.bloomIntensity = 3.0f;
    struct Case {
        const char* name;
        bool fxaa;
        Format target;
        std::uint32_t bloomLevels;
        std::uint32_t flags;
        float strength, weight;
    };
    // The shader must encode when the target format does not do so itself, which includes the
    // float image that FXAA reads. The weight is one over the level count, 1/3 for three levels,
    // and stays 1 without bloom so that nothing divides by zero. Strength is 0 without bloom,
    // whatever the intensity setting says.
    const std::vector<Case> cases{
        {"sRGB output, no FXAA, no bloom", false, Format::SBGRA8_UNORM, 0, 0, 0.0f, 1.0f},
        {"linear output, no FXAA", false, Format::BGRA8_UNORM, 0, kTonemapEncodeOutput, 0.0f, 1.0f},
        {"FXAA into the float image", true, Format::RGBA16_FLOAT, 0, kTonemapEncodeOutput | kTonemapAntiAliasing, 0.0f,
         1.0f},
        {"three bloom levels", false, Format::SRGBA8_UNORM, 3, kTonemapBloom, 1.0f, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        TonemapPassInputs inputs = base;
        inputs.fxaa = c.fxaa;
        inputs.targetFormat = c.target;
        inputs.bloomLevels = c.bloomLevels;
        // Handle and level count are set together. The index that reaches word 2 is the 12 passed
        // below, not the 4 of this handle, and it becomes 0 when there is no bloom.
        inputs.bloom = c.bloomLevels > 0 ? RGImage{4} : RGImage{};
        const PushWords words = tonemapWords(inputs, 11, 12);
        EXPECT_EQ(words[0], 11u) << c.name;
        EXPECT_EQ(words[1], kLinearClampSamplerIndex) << c.name;
        EXPECT_EQ(words[2], c.bloomLevels > 0 ? 12u : 0u) << c.name;
        EXPECT_EQ(words[3], c.flags) << c.name;
        EXPECT_EQ(words[4], floatWord(-0.5f)) << c.name << ": exposure passes unchanged";
        EXPECT_EQ(words[5], floatWord(c.strength)) << c.name;
        EXPECT_EQ(words[6], floatWord(0.0f)) << c.name << ": negative vignette becomes 0";
        EXPECT_EQ(words[7], floatWord(c.weight)) << c.name;
    }
    // Values already in range must pass unchanged, which the out-of-range base cannot show.
    TonemapPassInputs half = base;
    half.bloomIntensity = 0.25f;
    half.vignette = 0.4f;
    half.bloomLevels = 2;
    half.bloom = RGImage{1};
    EXPECT_EQ(tonemapWords(half, 0, 0)[5], floatWord(0.25f));
    EXPECT_EQ(tonemapWords(half, 0, 0)[6], floatWord(0.4f));
}

TEST(FxaaWords, TellTheShaderWhetherTheOutputEncodesSrgb)
{
    // Word 2 is 1 when the format encodes sRGB on write and 0 for plain and float formats. A wrong
    // value would encode the picture twice or not at all.
    EXPECT_EQ(fxaaWords(5, Format::SBGRA8_UNORM), (PushWords{5, kLinearClampSamplerIndex, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fxaaWords(5, Format::SRGBA8_UNORM)[2], 1u);
    EXPECT_EQ(fxaaWords(5, Format::BGRA8_UNORM)[2], 0u);
    EXPECT_EQ(fxaaWords(5, Format::RGBA16_FLOAT)[2], 0u);
}

TEST(SsaoWords, CarryTheDepthRadiusPowerAndBias)
{
    // Radius and power come from the arguments, while the bias of 0.02 in word 6 is fixed inside
    // the function.
    EXPECT_EQ(ssaoWords(3, 0.6f, 1.6f), (PushWords{3, 0, 0, 0, floatWord(0.6f), floatWord(1.6f), floatWord(0.02f), 0}));
    EXPECT_EQ(ssaoBlurWords(3, 4), (PushWords{3, 4, kLinearClampSamplerIndex, 0, 0, 0, 0, 0}));
}

TEST(SsaoRuns, OnlyWhenAllowedWithDrawsAndAtLeastEightByEight)
{
    // 8x8 is the smallest size that runs. Each line after it breaks one condition alone: the
    // switch, the draw count, the width, the height.
    EXPECT_TRUE(ssaoRuns(true, 1, 8, 8));
    EXPECT_FALSE(ssaoRuns(false, 1, 64, 64));
    EXPECT_FALSE(ssaoRuns(true, 0, 64, 64));
    EXPECT_FALSE(ssaoRuns(true, 1, 7, 100));
    EXPECT_FALSE(ssaoRuns(true, 1, 100, 7));
}

TEST(SunShaftsImage, IsHalfTheFrameInTheHdrFormatAndAtLeastOnePixel)
{
    struct Case {
        std::uint32_t width, height, imageWidth, imageHeight;
    };
    // Sides are halved rounding down, but never below 1: 9 becomes 4, and 1 would become 0, which
    // is no valid image size.
    for (const Case c :
         {Case{1, 1, 1, 1}, Case{1, 9, 1, 4}, Case{1, 8, 1, 4}, Case{9, 1, 4, 1}, Case{128, 72, 64, 36}}) {
        const TransientImageDesc image = sunShaftsImage(c.width, c.height);
        EXPECT_EQ(image.width, c.imageWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image.height, c.imageHeight) << c.width << "x" << c.height;
        EXPECT_EQ(image.format, Format::RGBA16_FLOAT);
    }
}

TEST(SunShaftsAndDepthOfFieldWords, CarryTheImagesAndTheSampler)
{
    EXPECT_EQ(sunShaftsWords(3, 4), (PushWords{3, 4, kLinearClampSamplerIndex, 0, 0, 0, 0, 0}));
    // Word 1 stays 0 because this step reads a single image; the sampler keeps its place in word
    // 2, as in the other two.
    EXPECT_EQ(sunShaftsAddWords(5), (PushWords{5, 0, kLinearClampSamplerIndex, 0, 0, 0, 0, 0}));
    EXPECT_EQ(depthOfFieldWords(6, 7), (PushWords{6, 7, kLinearClampSamplerIndex, 0, 0, 0, 0, 0}));
}

using FullScreenPassTest = test::PassTest;

// A camera at the origin looking along -Z at the horizon, 90 degrees up and down.
FrameConstantBytes horizonCamera(std::uint32_t width, std::uint32_t height, const glm::vec3& zenith,
                                 const glm::vec3& horizon)
{
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // The aspect ratio keeps the vertical angle at 90 degrees for any size, so the top edge of the
    // picture looks 45 degrees up. With reversed Z the near plane at 0.1 maps to depth 1, and
    // depth falls towards 0 with distance.
    const glm::mat4 projection = perspectiveReverseZ(glm::radians(90.0f), float(width) / float(height), 0.1f);
    FrameConstantBytes constants;
    constants.setCamera(view, projection, width, height);
    // The first argument is a byte offset into the frame constants. The three vectors follow each
    // other in steps of 16 bytes, the size of a vec4, and the offsets must agree with the layout
    // that the shaders read.
    constants.set(288, glm::vec4(zenith, 0.5f));
    constants.set(304, glm::vec4(horizon, 1.0f));
    constants.set(320, glm::vec4(0.16f, 0.14f, 0.12f, 0.0f));
    return constants;
}

TEST_F(FullScreenPassTest, SkyBloomToneMapAndFxaaMakeAPictureWithTheZenithAtTheTop)
{
    constexpr std::uint32_t side = 64;
    const glm::vec3 zenith(0.05f, 0.15f, 0.6f);
    const glm::vec3 horizon(0.7f, 0.7f, 0.75f);
    const FrameBindings frameBindings = bindings(horizonCamera(side, side, zenith, horizon));
    const OutputPipelines output = outputPipelines();

    struct Case {
        bool fxaa;
        Format outputFormat;
    };
    // Covers the ways to the output: through FXAA to an sRGB target, straight from tone mapping to
    // an sRGB target, and through FXAA to a target that does not encode by itself.
    for (const Case c :
         {Case{true, Format::SBGRA8_UNORM}, Case{false, Format::SRGBA8_UNORM}, Case{true, Format::BGRA8_UNORM}}) {
        SCOPED_TRACE(testing::Message() << "fxaa " << c.fxaa << ", format " << int(c.outputFormat));
        gpu::TextureHandle target = makeRenderTarget(side, c.outputFormat, "Output");
        RenderGraph graph;
        // Imported rather than created by the graph, so the test owns the texture and can read it
        // back after the run. It gets no bindless index, as no pass here samples it.
        const RGImage out = graph.importImage("Output", {target, kInvalidBindlessIndex});
        const RGImage color = graph.createImage("SceneColorHDR", {Format::RGBA16_FLOAT, side, side});
        addSkyPass(graph, {pipeline(ScenePipeline::Sky), frameBindings, color});
        const BloomResult bloom =
            addBloomPasses(graph, {pipeline(ScenePipeline::BloomDownsample), pipeline(ScenePipeline::BloomUpsample),
                                   frameBindings, color, side, side});
        // 64 halves to 32, 16 and 8, where it stops because 8 is below 16. Three steps down and
        // two back up make five draws.
        EXPECT_EQ(bloom.levels, 3u);
        EXPECT_EQ(bloom.draws(), 5u);

        TonemapPassInputs tonemap;
        tonemap.bindings = frameBindings;
        tonemap.color = color;
        tonemap.bloom = bloom.bloom;
        tonemap.bloomLevels = bloom.levels;
        tonemap.fxaa = c.fxaa;
        tonemap.bloomIntensity = 0.1f;
        // FXAA has to sample the tone-mapped picture, so tone mapping then writes an intermediate
        // image; otherwise it writes the output directly.
        tonemap.target = c.fxaa ? graph.createImage("LDR", {Format::RGBA16_FLOAT, side, side}) : out;
        // Must describe the image chosen above, because both the pipeline and the encode flag are
        // picked from it.
        tonemap.targetFormat = c.fxaa ? Format::RGBA16_FLOAT : c.outputFormat;
        tonemap.pipeline = outputPipeline(output.tonemap, tonemap.targetFormat);
        addTonemapPass(graph, tonemap);
        if (c.fxaa) {
            addFxaaPass(graph, {outputPipeline(output.fxaa, c.outputFormat), frameBindings, tonemap.target, out,
                                c.outputFormat});
        }

        // The way up starts at the smallest level: level 2 is added into 1, then 1 into 0. There
        // is no BloomUp0, since level 0 has no larger bloom level to go to.
        std::vector<std::string> expected{"Sky",      "BloomDown0", "BloomDown1", "BloomDown2",
                                          "BloomUp2", "BloomUp1",   "Tonemap"};
        if (c.fxaa) {
            expected.push_back("FXAA");
        }
        EXPECT_EQ(passNames(graph), expected);
        EXPECT_EQ(resource(graph, "Bloom0").width, 32u);
        EXPECT_EQ(resource(graph, "Bloom2").height, 8u);
        run(graph);

        const std::vector<std::byte> pixels = gpu::test::readTexture(*context->gpu(), target.get());
        // Four bytes per pixel without row padding; the lookup below depends on this layout.
        ASSERT_EQ(pixels.size(), side * side * 4u);
        const bool bgra = c.outputFormat != Format::SRGBA8_UNORM;
        const auto channel = [&](std::uint32_t x, std::uint32_t y, int rgb) {
            // In BGRA order blue is byte 0 and red byte 2, so 2 - rgb swaps them and leaves green
            // at 1.
            const int at = bgra ? 2 - rgb : rgb;
            return std::to_integer<int>(pixels[(y * side + x) * 4 + std::size_t(at)]);
        };
        // Blue over red at the top; the horizon in the middle is nearly grey.
        const int topBlueOverRed = channel(side / 2, 0, 2) - channel(side / 2, 0, 0);
        const int middleBlueOverRed = channel(side / 2, side / 2, 2) - channel(side / 2, side / 2, 0);
        EXPECT_GT(topBlueOverRed, 40);
        // The sky must get bluer from the middle to the top, and by a clear margin, so small
        // differences in rounding between drivers do not matter.
        EXPECT_GT(topBlueOverRed, middleBlueOverRed + 30);
        // Red is 0.7 at the horizon against 0.05 at the zenith, so the middle row must be redder
        // than row 0, the top of the picture.
        EXPECT_GT(channel(side / 2, side / 2, 0), channel(side / 2, 0, 0));
    }
}

TEST_F(FullScreenPassTest, SsaoMakesAHalfSizeRawImageAndAFullSizeResultFromTheDepth)
{
    // 8 is the smallest side that SSAO accepts, and 9 is odd: its raw image rounds down to 4, yet
    // the result must still be 9 wide.
    for (const std::uint32_t side : {8u, 9u}) {
        const FrameBindings frameBindings = bindings(horizonCamera(side, side, glm::vec3(0.1f), glm::vec3(0.5f)));
        RenderGraph graph;
        const RGImage depth = graph.createImage("SceneDepth", {context->depthFormat(), side, side});
        // A depth pass of its own: everything at depth 0.5.
        graph.addRasterPass(
            "Depth", [&](PassBuilder& pass) { pass.writeDepth(depth, LoadOp::Clear, 0.5f); }, [](PassContext&) {});
        const SsaoImages images =
            addSsaoPasses(graph, {pipeline(ScenePipeline::SSAO), pipeline(ScenePipeline::SSAOBlur), frameBindings,
                                  depth, side, side});
        EXPECT_EQ(passNames(graph), (std::vector<std::string>{"Depth", "SSAO", "SSAOBlur"}));
        EXPECT_EQ(resource(graph, "SSAORaw").width, 4u);
        EXPECT_EQ(resource(graph, "SSAORaw").height, 4u);
        EXPECT_EQ(resource(graph, "SSAORaw").format, Format::R8_UNORM);
        EXPECT_EQ(resource(graph, "SSAO").width, side);
        run(graph);
        const std::vector<std::byte> occlusion =
            gpu::test::readTexture(*context->gpu(), texture(graph, images.occlusion));
        // The result has one byte per pixel, so the byte count equals the pixel count.
        ASSERT_EQ(occlusion.size(), side * side);
        // A flat wall facing the camera occludes nothing much.
        EXPECT_GT(std::to_integer<int>(occlusion[side * side / 2]), 200);
    }
}

} // namespace
} // namespace orvane::render
