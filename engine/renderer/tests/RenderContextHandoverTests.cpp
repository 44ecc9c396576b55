#include <array>
#include <cstddef>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/LogCapture.h>

#include "RenderContextTest.h"

namespace orvane::render::test {
namespace {

// A context and its renderer made on a worker serve the thread they are handed to:
// uploads and frames go from there once it has adopted the context.
TEST(RenderContextHandover, AContextMadeOnAWorkerUploadsAndDrawsOnTheThreadThatAdoptsIt)
{
    orvane::test::LogCapture log;
    std::unique_ptr<RenderContext> context;
    std::unique_ptr<Renderer> renderer;
    std::thread worker([&] {
        context = std::make_unique<RenderContext>(validatedConfig());
        renderer = std::make_unique<Renderer>(*context);
    });
    worker.join();
    ASSERT_TRUE(context && renderer);
    context->adoptCallingThread();

    const std::array<std::byte, 64> bytes{};
    EXPECT_TRUE(context->createBuffer(bytes, true, false, "HandedOver", true));
    const Scene scene("Empty");
    const auto captured = renderer->capture(scene, CameraView{}, VkExtent2D{8, 8}, RenderSettings{});
    ASSERT_TRUE(captured.has_value()) << captured.error().message;
    EXPECT_EQ(captured->width, 8u);
    renderer.reset();
    context.reset();
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

} // namespace
} // namespace orvane::render::test
