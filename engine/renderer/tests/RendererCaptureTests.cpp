// Off-screen capture through the frame driver on lavapipe with validation on: the
// size checks, the read-back rows, what a failed frame leaves for the next, and the
// statistics a capture touches.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

#include <orvane/core/LogLevel.h>
#include <orvane/scene/CameraView.h>

#include "RendererTest.h"
#include "SwapchainTextureFormat.h"

namespace orvane::render::test {
namespace {

using CaptureTest = RendererTest;

TEST_F(CaptureTest, SizesOfZeroOrAbove16384AreRefusedWithoutTouchingTheGpu)
{
    // Each size breaks one bound: a zero width, a zero height, then a width and a height one past
    // 16384, each paired with a valid other side.
    const VkExtent2D sizes[] = {{0, 100}, {100, 0}, {16385, 1}, {1, 16385}};
    for (const VkExtent2D size : sizes) {
        const std::string expected = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(expected);
        const std::uint64_t before = submissionMark();
        const auto result = renderer->capture(scene, camera, size, settings);
        // submissionMark submits a list of its own, so a difference of exactly one means that
        // capture added no submission between the two marks. A refused capture that still
        // submitted work would give two or more.
        EXPECT_EQ(submissionMark(), before + 1) << "a submission was made";
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, "invalid capture size " + expected);
    }
    // The builder records a call as soon as build is entered, so an empty list shows that the
    // refusal came before any frame was built.
    EXPECT_TRUE(builder->calls.empty());
}

TEST_F(CaptureTest, PixelsComeBackTightlyPackedTopToBottomWhateverTheRowPitch)
{
    // 3 × 2 is the smallest image with distinct rows and columns; 7 × 5 has rows of
    // 28 bytes, which no staging pitch alignment matches.
    const VkExtent2D sizes[] = {{3, 2}, {7, 5}, {1, 1}};
    for (const VkExtent2D size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const auto result = renderer->capture(scene, camera, size, settings);
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(result->width, size.width);
        EXPECT_EQ(result->height, size.height);
        // This has to stop the test on a mismatch before the bytes are compared; 3 x 2 gives 24
        // bytes, 7 x 5 gives 140 and 1 x 1 gives 4, with no padding at row ends.
        ASSERT_EQ(result->pixels.size(), std::size_t{size.width} * size.height * 4);
        EXPECT_EQ(result->pixels, TestFrameBuilder::gradient(size.width, size.height));

        // The reference points into a vector that grows with the next capture, so it must not be
        // kept past this iteration.
        const TestFrameBuilder::Call& call = builder->calls.back();
        EXPECT_EQ(call.outputFormat, gpu::Format::SRGBA8_UNORM);
        EXPECT_EQ(call.extent.width, size.width);
        EXPECT_EQ(call.extent.height, size.height);
        // The fixture's camera carries an aspect of 3, which none of these sizes has (1.5, 1.4 and
        // 1), so a projection built from the camera's own aspect would fail here.
        const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
        const glm::mat4 expected = perspectiveReverseZ(camera.fovY, aspect, camera.nearPlane);
        for (int column = 0; column < 4; ++column) {
            EXPECT_TRUE(glm::all(glm::epsilonEqual(call.camera.projection[column], expected[column], 1e-6f)))
                << "the projection follows the output's shape, column " << column;
        }
    }
    ASSERT_EQ(builder->calls.size(), 3u);
    EXPECT_LE(builder->calls[0].time, builder->calls[2].time);
}

TEST_F(CaptureTest, ACaptureUpdatesTheDrawAndGpuFiguresButNotThoseOfPresentedFrames)
{
    // Eleven differs from the builder's default of 7, so a match proves that the figure came from
    // this frame's build.
    builder->draws = 11;
    ASSERT_TRUE(renderer->capture(scene, camera, {4, 4}, settings).has_value());
    const FrameStats& stats = renderer->stats();
    EXPECT_EQ(stats.draw.draws, 11u);
    // From here to the memory budget the values are still zero, because no frame has been
    // presented and the capture must leave these fields alone.
    EXPECT_EQ(stats.frameNumber, 0u);
    EXPECT_EQ(stats.cpuMs, 0.0);
    EXPECT_EQ(stats.extent.width, 0u);
    EXPECT_EQ(stats.memory.budget, 0u);
    // Without timestamp support there are no timings to compare, so the check is skipped. With it,
    // the builder's gradient pass comes first and the copy back to the CPU follows.
    if (context->caps().timestamps) {
        ASSERT_EQ(stats.gpuTimings.size(), 2u);
        EXPECT_EQ(stats.gpuTimings[0].name, "Gradient");
        EXPECT_EQ(stats.gpuTimings[1].name, "Readback");
    }
}

TEST_F(CaptureTest, AFrameThatThrowsLeavesItsSlotReadyForTheNextCaptures)
{
    const TestFrameBuilder::Failure failures[] = {TestFrameBuilder::Failure::InBuild,
                                                  TestFrameBuilder::Failure::InParallelPass};
    for (const auto failure : failures) {
        SCOPED_TRACE(failure == TestFrameBuilder::Failure::InBuild ? "in build" : "in a parallel pass");
        builder->failure = failure;
        // Calls are numbered from 1 and the throwing one is counted too, so +2 lets the next
        // capture pass and fails the one after. The first round fails call 2 and ends at 4 calls;
        // the second fails call 6.
        builder->failOnCall = static_cast<std::uint32_t>(builder->calls.size()) + 2;
        ASSERT_TRUE(renderer->capture(scene, camera, {3, 2}, settings).has_value());
        EXPECT_THROW((void)renderer->capture(scene, camera, {3, 2}, settings), TestFrameFailure);
        // The failed frame's slot first, then the other one.
        for (int i = 0; i < 2; ++i) {
            // The size differs from the 3 x 2 of the failed frame, so pixels or an extent left
            // over from it could not pass for this result.
            const auto result = renderer->capture(scene, camera, {5, 3}, settings);
            ASSERT_TRUE(result.has_value()) << result.error().message;
            EXPECT_EQ(result->pixels, TestFrameBuilder::gradient(5, 3));
        }
    }
}

TEST_F(CaptureTest, InvalidatingAFileNoCacheHoldsLogsNothing)
{
    // The path detours through a parent directory, so the call also has to cope with a file name
    // that is not in normal form.
    renderer->invalidateAssetFile("Content/../Content/Models/none.gltf");
    EXPECT_TRUE(log.texts(LogLevel::Info, "Renderer").empty());
}

TEST(SwapchainTextureFormatTest, TheSixSwapchainFormatsMapAndEveryOtherIsUnknown)
{
    struct Case {
        VkFormat vulkan;
        gpu::Format expected;
    };
    const Case cases[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, gpu::Format::RGBA8_UNORM},
        {VK_FORMAT_R8G8B8A8_SRGB, gpu::Format::SRGBA8_UNORM},
        {VK_FORMAT_B8G8R8A8_UNORM, gpu::Format::BGRA8_UNORM},
        {VK_FORMAT_B8G8R8A8_SRGB, gpu::Format::SBGRA8_UNORM},
        {VK_FORMAT_A2B10G10R10_UNORM_PACK32, gpu::Format::R10G10B10A2_UNORM},
        {VK_FORMAT_R16G16B16A16_SFLOAT, gpu::Format::RGBA16_FLOAT},
        {VK_FORMAT_A2R10G10B10_UNORM_PACK32, gpu::Format::UNKNOWN},
        {VK_FORMAT_R5G6B5_UNORM_PACK16, gpu::Format::UNKNOWN},
    };
    // The last two rows are valid Vulkan formats outside the supported set and must give UNKNOWN
    // instead of a near match. The trace prints the enum's number, as the formats have no text
    // here.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.vulkan));
        EXPECT_EQ(swapchainTextureFormat(c.vulkan), c.expected);
    }
}

} // namespace
} // namespace orvane::render::test
