// Presentation on an X window of the tests' own under Xvfb, on lavapipe with
// validation and synchronisation validation on: the swapchain a present target makes,
// frames presented and counted, resizing, a minimised window, GPU timing, a capture
// between presented frames, and a frame that throws after acquiring its image.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <orvane/core/LogLevel.h>
#include <orvane/gpu/Device.h>
#include <orvane/render/PresentTarget.h>
#include <orvane/rhi/Swapchain.h>

#include "RendererTest.h"
#include "XcbWindow.h"

namespace orvane::render::test {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// The window and its target both start at this size, so resizing to it again is the case where
// nothing may happen.
constexpr VkExtent2D kWindowSize{320, 240};
// Channels of 0 and 1 only, so sRGB encoding leaves them exact on screen.
constexpr glm::vec4 kCyan{0.0f, 1.0f, 1.0f, 1.0f};
// Differs from cyan in red and green, so a frame left over from before a colour change cannot pass
// for a new one.
constexpr glm::vec4 kMagenta{1.0f, 0.0f, 1.0f, 1.0f};

// Gives each test an open window, a present target on it and a builder that clears to cyan. Tests
// call render() or renderFrames(), then look at the renderer's stats, the builder's recorded
// calls, the log or a pixel of the window.
class PresentTest : public RendererTest {
protected:
    // The extensions for window surfaces have to be enabled when the instance is made, so they go
    // into the configuration the context is built from and cannot be added in SetUp.
    RenderContextConfig contextConfig() const override
    {
        RenderContextConfig config = validatedConfig();
        config.instanceExtensions = XcbWindow::instanceExtensions();
        config.device.requirePresent = true;
        return config;
    }

    // The base makes the context and the renderer first, since the surface needs the context's
    // instance and the target needs both. A fatal failure in the base's SetUp returns from that
    // function only, hence the check of the renderer before going on.
    void SetUp() override
    {
        RendererTest::SetUp();
        ASSERT_TRUE(renderer);
        window = std::make_unique<XcbWindow>(kWindowSize.width, kWindowSize.height);
        ASSERT_TRUE(window->open());
        const VkSurfaceKHR surface = window->createSurface(context->device().instance());
        ASSERT_NE(surface, VK_NULL_HANDLE);
        target = std::make_unique<PresentTarget>(*context, surface, kWindowSize, rhi::PresentPolicy::Vsync);
        builder->picture = TestFrameBuilder::Picture::Clear;
        builder->color = kCyan;
    }

    // The target goes first, while the window it presents to and the context it was made on still
    // exist. The window follows once nothing presents to it, and the base finishes last.
    void TearDown() override
    {
        target.reset();
        renderer.reset();
        window.reset();
        RendererTest::TearDown();
    }

    // Returns the result unchecked, so that a test can also expect a skipped frame or an
    // exception.
    FrameResult render() { return renderer->render(*target, scene, camera, settings); }

    // Renders `count` frames, each of which must be presented.
    void renderFrames(int count)
    {
        // A fatal assertion leaves this helper, not the test that called it: the remaining frames
        // are not rendered, but the test's later checks still run.
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(render(), FrameResult::Rendered) << "frame " << i;
        }
    }

    // The window's centre once the GPU and the presentation engine are done.
    Rgb centre()
    {
        // Waiting comes first, or the pixel could belong to an earlier frame. The position follows
        // the target's size: (160, 120) at 320x240 and (100, 75) after a resize to 200x150.
        renderer->waitIdle();
        return window->pixel(target->size().width / 2, target->size().height / 2);
    }

    // Counts the log lines that announce a swapchain since the capture began. The total includes
    // the one made in SetUp, so 1 means it was never recreated.
    std::size_t swapchainsMade() const
    {
        std::size_t made = 0;
        for (const std::string& text : log.texts(LogLevel::Info, "Vulkan")) {
            made += text.starts_with("swapchain ") ? 1 : 0;
        }
        return made;
    }

    std::unique_ptr<XcbWindow> window;
    std::unique_ptr<PresentTarget> target;
};

TEST_F(PresentTest, TheSwapchainFitsTheWindowAndSaysWhatItChose)
{
    const rhi::Swapchain& swapchain = target->swapchain();
    ASSERT_TRUE(swapchain.valid());
    EXPECT_EQ(swapchain.extent().width, kWindowSize.width);
    EXPECT_EQ(swapchain.extent().height, kWindowSize.height);
    EXPECT_GE(swapchain.imageCount(), 2u);
    EXPECT_EQ(swapchain.format(), VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_EQ(swapchain.colorSpace(), VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);
    // There is a present semaphore for each swapchain image, so the index runs over images and not
    // over frame slots.
    for (std::uint32_t i = 0; i < swapchain.imageCount(); ++i) {
        EXPECT_NE(swapchain.presentSemaphore(i), VK_NULL_HANDLE);
    }

    const auto lines = log.texts(LogLevel::Info, "Vulkan");
    // For three images this reads "swapchain 320x240, 3 images, format 50, ", with the format as
    // its Vulkan number.
    const std::string expected = "swapchain 320x240, " + std::to_string(swapchain.imageCount()) + " images, format " +
                                 std::to_string(VK_FORMAT_B8G8R8A8_SRGB) + ", ";
    // Has to be fatal: without such a line the search below would return the end of the list,
    // which must not be dereferenced.
    ASSERT_EQ(swapchainsMade(), 1u);
    const auto line =
        std::ranges::find_if(lines, [](const std::string& text) { return text.starts_with("swapchain "); });
    EXPECT_TRUE(line->starts_with(expected)) << *line;
    EXPECT_NE(line->find(" (available: "), std::string::npos) << *line;
}

TEST_F(PresentTest, TenFramesShowTheBuildersColourAndAreCounted)
{
    renderFrames(10);
    EXPECT_EQ(renderer->stats().frameNumber, 10u);
    EXPECT_EQ(renderer->stats().extent.width, kWindowSize.width);
    EXPECT_EQ(renderer->stats().extent.height, kWindowSize.height);
    EXPECT_GT(renderer->stats().cpuMs, 0.0);
    EXPECT_GT(renderer->stats().memory.budget, 0u);
    // Linear 0 and 1 encode to 0 and 255 in sRGB, so the comparison can be exact.
    EXPECT_EQ(centre(), (Rgb{0, 255, 255}));
    ASSERT_EQ(builder->calls.size(), 10u);
    // The builder sees the swapchain's format under the rendering layer's name for it, still with
    // sRGB encoding.
    EXPECT_EQ(builder->calls.back().outputFormat, gpu::Format::SBGRA8_UNORM);
}

// A frame's timestamps are read when its slot is used again, not when it is submitted. With two
// slots, frames 1 and 2 take one each, and frame 3 has to finish frame 1 before it can reuse the
// slot, which is the earliest a time can appear.
TEST_F(PresentTest, GpuTimeArrivesWhenTheFramesSlotIsFinished)
{
    ASSERT_TRUE(context->caps().timestamps);
    renderFrames(1);
    EXPECT_EQ(renderer->stats().gpuMs, 0.0);
    renderFrames(2);
    EXPECT_GT(renderer->stats().gpuMs, 0.0) << "the third frame finishes the first";
    ASSERT_EQ(renderer->stats().gpuTimings.size(), 1u);
    EXPECT_EQ(renderer->stats().gpuTimings[0].name, "Clear");
}

// resize() only records the size and marks the target dirty; the next render makes the new
// swapchain. The swapchain count is therefore checked both before and after that frame.
TEST_F(PresentTest, ResizingToANewSizeRecreatesTheSwapchainOnTheNextFrameAndTheSameSizeDoesNothing)
{
    renderFrames(2);
    target->resize(kWindowSize);
    EXPECT_FALSE(target->dirty());
    renderFrames(1);
    EXPECT_EQ(swapchainsMade(), 1u);

    // The window and the target are told separately, as the target takes its size from the resize
    // call.
    window->resize(200, 150);
    target->resize({200, 150});
    EXPECT_TRUE(target->dirty());
    EXPECT_EQ(swapchainsMade(), 1u) << "nothing happens before the next frame";
    builder->color = kMagenta;
    renderFrames(3);
    EXPECT_FALSE(target->dirty());
    EXPECT_EQ(swapchainsMade(), 2u);
    EXPECT_EQ(target->swapchain().extent().width, 200u);
    EXPECT_EQ(renderer->stats().extent.height, 150u);
    EXPECT_EQ(builder->calls.back().extent.width, 200u);
    EXPECT_EQ(centre(), (Rgb{255, 0, 255}));
}

TEST_F(PresentTest, ResizingDropsTheCachedFramebuffersOfTheOldSize)
{
    // Each slot's pool holds a scratch image of the old size, and the cache one
    // framebuffer for each. After the resize the pools still hold the old images (they
    // age out later), and the first frame adds one image and one framebuffer of the
    // new size: with the cache cleared, the two old framebuffers are gone.
    builder->scratch = true;
    renderFrames(2);
    // Objects that finished frames have let go still count until they are collected, and
    // collection can free only what the GPU is done with. Waiting and then collecting makes the
    // two counts comparable.
    const auto settledObjects = [&] {
        renderer->waitIdle();
        context->gpu()->runGarbageCollection();
        return context->gpu()->liveObjectCount();
    };
    const std::size_t before = settledObjects();
    window->resize(200, 150);
    target->resize({200, 150});
    renderFrames(1);
    // One image and one framebuffer come, two framebuffers go, so the count is unchanged. If the
    // old framebuffers stayed in the cache it would be higher by two.
    EXPECT_EQ(settledObjects(), before);
}

// A size of zero cannot have a swapchain, so frames are skipped before the builder is called, and
// they do not advance the frame number: one frame before and two after give 3.
TEST_F(PresentTest, AMinimisedWindowSkipsFramesUntilItHasASizeAgain)
{
    renderFrames(1);
    target->resize({0, 0});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(render(), FrameResult::Skipped);
    }
    EXPECT_TRUE(target->swapchain().valid()) << "the previous swapchain stays";
    EXPECT_EQ(builder->calls.size(), 1u);
    EXPECT_EQ(renderer->stats().frameNumber, 1u);

    target->resize(kWindowSize);
    renderFrames(2);
    EXPECT_EQ(renderer->stats().frameNumber, 3u);
}

// Like a resize, a changed policy only marks the target dirty. The present mode in use stays as it
// was until the next frame recreates the swapchain, and setting the current policy again costs
// nothing.
TEST_F(PresentTest, ANewPolicyTakesEffectAtTheNextRecreation)
{
    renderFrames(1);
    const VkPresentModeKHR before = target->swapchain().presentMode();
    target->setPolicy(rhi::PresentPolicy::Vsync);
    EXPECT_FALSE(target->dirty()) << "the same policy";
    target->setPolicy(rhi::PresentPolicy::Uncapped);
    EXPECT_TRUE(target->dirty());
    EXPECT_EQ(target->swapchain().presentMode(), before);
    renderFrames(1);
    EXPECT_EQ(target->swapchain().policy(), rhi::PresentPolicy::Uncapped);
    EXPECT_EQ(swapchainsMade(), 2u);
}

TEST_F(PresentTest, ACaptureBetweenPresentedFramesLeavesTheWindowAlone)
{
    renderFrames(1);
    const VkImage firstImage = target->swapchain().image(0);
    // A size unlike the window's, so that stats or a target wrongly taken from the capture would
    // show in the checks below.
    const auto captured = renderer->capture(scene, camera, {4, 3}, settings);
    ASSERT_TRUE(captured.has_value()) << captured.error().message;
    EXPECT_EQ(captured->pixels[0], 0);
    EXPECT_EQ(captured->pixels[1], 255);
    EXPECT_EQ(captured->pixels[2], 255);
    EXPECT_EQ(renderer->stats().frameNumber, 1u);
    EXPECT_EQ(renderer->stats().extent.width, kWindowSize.width);

    renderFrames(1);
    EXPECT_EQ(swapchainsMade(), 1u);
    // The image handle is compared as well as the count, to show that presentation went on with
    // the very same swapchain.
    EXPECT_EQ(target->swapchain().image(0), firstImage);
    EXPECT_EQ(centre(), (Rgb{0, 255, 255}));
}

// An acquired image must go back to the swapchain even when its frame fails. Each round renders
// one good frame, lets the second throw and renders six more.
TEST_F(PresentTest, AFrameThatThrowsAfterAcquiringGivesItsImageBackAndLaterFramesPresent)
{
    const TestFrameBuilder::Failure failures[] = {TestFrameBuilder::Failure::InBuild,
                                                  TestFrameBuilder::Failure::InParallelPass};
    for (const auto failure : failures) {
        SCOPED_TRACE(failure == TestFrameBuilder::Failure::InBuild ? "in build" : "in a parallel pass");
        const std::uint64_t framesBefore = renderer->stats().frameNumber;
        builder->failure = failure;
        // The builder fails on a call number counted over the whole test. In the first round no
        // call has been made, so call 2 fails: the frame just below succeeds and the one after it
        // throws.
        builder->failOnCall = static_cast<std::uint32_t>(builder->calls.size()) + 2;
        renderFrames(1);
        EXPECT_THROW(render(), TestFrameFailure);
        // Frames 3 to 8: more than the swapchain has images, so a lost image or a
        // semaphore left signalled would show.
        renderFrames(6);
        // One frame before the failure and six after it; the frame that threw is not counted.
        EXPECT_EQ(renderer->stats().frameNumber, framesBefore + 7);
        EXPECT_EQ(centre(), (Rgb{0, 255, 255}));
    }
    EXPECT_TRUE(log.texts(LogLevel::Error, "Renderer").empty());
}

} // namespace
} // namespace orvane::render::test
