/*
 * Times named scopes on the GPU and checks what the profiler reports. Scopes are recorded between
 * the begin and end of a frame on an open command list; the list must then be executed and
 * finished before resolving turns the queries into results. Resolving again without a new frame
 * gives no scopes but keeps the last frame time.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/GpuProfiler.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/GpuCapabilities.h>

#include "../RenderContextTest.h"

namespace orvane::render::test {
namespace {

class GpuProfilerTest : public RenderContextTest {
protected:
    // One frame on one list: a clear of a large target inside every scope, so each
    // takes measurable GPU time. Waits for the GPU.
    void timeFrame(GpuProfiler& profiler, const std::vector<std::string>& scopes)
    {
        gpu::IDevice* device = context->gpu();
        const gpu::TextureHandle target = makeRenderTarget(512, gpu::Format::RGBA16_FLOAT, "Timed");
        const gpu::CommandListHandle list = device->createCommandList();
        list->open();
        profiler.beginFrame(list);
        for (const std::string& name : scopes) {
            // The returned number ties the end to its beginning. Names cannot do that, since the
            // same name may occur twice in a frame.
            const std::uint32_t scope = profiler.beginScope(list, name);
            list->clearTextureFloat(target, gpu::AllSubresources, gpu::Color(0.5f));
            profiler.endScope(list, scope);
        }
        profiler.endFrame(list);
        list->close();
        device->executeCommandList(list);
        // The timestamps exist only once the GPU has run the list, so callers can resolve straight
        // after this.
        device->waitForIdle();
        device->runGarbageCollection();
    }
};

TEST_F(GpuProfilerTest, ScopesAreReportedInOrderAndTheFrameApart)
{
    ASSERT_TRUE(context->caps().timestamps) << "lavapipe times work";
    GpuProfiler profiler(context->gpu(), true);
    // The repeated name must give two results, not one merged sum.
    timeFrame(profiler, {"A", "B", "C", "C"});
    profiler.resolve();
    ASSERT_EQ(profiler.results().size(), 4u);
    const std::vector<std::string> names{"A", "B", "C", "C"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(profiler.results()[i].name, names[i]);
        EXPECT_GT(profiler.results()[i].milliseconds, 0.0) << names[i];
        // A scope lies within the frame's own pair of timestamps, so it cannot take longer than
        // the frame.
        EXPECT_LE(profiler.results()[i].milliseconds, profiler.frameMilliseconds()) << names[i];
    }
    const double frame = profiler.frameMilliseconds();
    EXPECT_GT(frame, 0.0);

    // Nothing was timed since the last call: the scope list empties while the frame time stays.
    profiler.resolve();
    EXPECT_TRUE(profiler.results().empty());
    EXPECT_EQ(profiler.frameMilliseconds(), frame);

    // The queries were reset for reuse: a smaller frame reports only its own scopes.
    timeFrame(profiler, {"D"});
    profiler.resolve();
    ASSERT_EQ(profiler.results().size(), 1u);
    EXPECT_EQ(profiler.results()[0].name, "D");
    EXPECT_GT(profiler.results()[0].milliseconds, 0.0);
}

TEST_F(GpuProfilerTest, ADisabledProfilerTimesNothing)
{
    GpuProfiler profiler(context->gpu(), false);
    const gpu::CommandListHandle list = context->gpu()->createCommandList();
    list->open();
    profiler.beginFrame(list);
    const std::uint32_t scope = profiler.beginScope(list, "A");
    // A disabled profiler hands out this marker, and endScope must accept it, so calling code
    // needs no check of its own.
    EXPECT_EQ(scope, GpuProfiler::kNoScope);
    profiler.endScope(list, scope);
    profiler.endFrame(list);
    list->close();
    context->gpu()->executeCommandList(list);
    context->gpu()->waitForIdle();
    context->gpu()->runGarbageCollection();
    profiler.resolve();
    EXPECT_TRUE(profiler.results().empty());
    EXPECT_EQ(profiler.frameMilliseconds(), 0.0);
}

} // namespace
} // namespace orvane::render::test
